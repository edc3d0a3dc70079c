// Relational operators given as text ("<", ">=", ...) on integers, floats or strings: a game-wide
// table with one comparator object per operator. The record fields compare through it.
#pragma once

#include <map>
#include <string>

class CComparator {
 public:
  // Comparators are deleted through this base by the table.
  virtual ~CComparator() {}
  virtual bool Compare(int a, int b) = 0;
  virtual bool Compare(float a, float b) = 0;
  virtual bool Compare(std::string a, std::string b) = 0;
};

class CGreaterComparator : public CComparator {
 public:
  bool Compare(int a, int b) override;
  bool Compare(float a, float b) override;
  bool Compare(std::string a, std::string b) override;
};

class CGreaterEqualComparator : public CComparator {
 public:
  bool Compare(int a, int b) override;
  bool Compare(float a, float b) override;
  bool Compare(std::string a, std::string b) override;
};

class CLessComparator : public CComparator {
 public:
  bool Compare(int a, int b) override;
  bool Compare(float a, float b) override;
  bool Compare(std::string a, std::string b) override;
};

class CLessEqualComparator : public CComparator {
 public:
  bool Compare(int a, int b) override;
  bool Compare(float a, float b) override;
  bool Compare(std::string a, std::string b) override;
};

class CEqualComparator : public CComparator {
 public:
  bool Compare(int a, int b) override;
  bool Compare(float a, float b) override;
  bool Compare(std::string a, std::string b) override;
};

class CNotEqualComparator : public CComparator {
 public:
  bool Compare(int a, int b) override;
  bool Compare(float a, float b) override;
  bool Compare(std::string a, std::string b) override;
};

class CCompare {
 public:
  static CCompare* GetInstance();
  static void DestroyInstance();

  // 1 when "a operator b" holds, else 0; an unknown operator gives 0 and a warning.
  int CompareInt(int a, std::string op, int b);
  int CompareFloat(float a, std::string op, float b);
  int CompareString(std::string a, std::string op, std::string b);

  virtual ~CCompare();

 private:
  CCompare();
  CCompare(const CCompare&) = delete;
  CCompare& operator=(const CCompare&) = delete;
  CComparator* Find(const std::string& op);

  std::map<std::string, CComparator*> m_mapComparator;
  static CCompare* s_pInstance;
};
