// Field classes of a record: the abstract field with storage for every value kind, the token
// cutter of data lines, and the four field patterns (integer, string, count + integer array,
// count + string array) from which the per-key field classes are made.
#pragma once

#include <string>
#include <vector>

// Cuts the next comma-separated value off a data text. The cursor moves past the comma, or
// becomes null when the value was the last one; spaces, tabs, CR and LF around the value are
// removed, and an empty value becomes "noData". A null cursor gives "noData".
std::string CutDataToken(const char** cursor);

// The number of a text: leading white space, an optional sign and the decimal digits up to the
// first other character; 0 without digits. Values beyond 32 bits saturate.
int RecordTextToInt(const char* text);

class CElasticField {
 public:
  explicit CElasticField(const std::string& name);
  CElasticField(const CElasticField& source);
  CElasticField& operator=(const CElasticField&) = delete;

  // Takes this field's value(s) off the cursor; advances *column (when given) by the columns it
  // consumes. True while text remains.
  virtual bool Parse(int* column, const char** cursor);
  virtual std::string ToString();
  virtual void SetStringArray(std::vector<std::string> values);
  virtual void SetString(std::string value);
  virtual void SetFloat(float value);
  virtual void SetInt(int value);
  virtual int GetCount();
  virtual int GetInt();
  virtual float GetFloat();
  virtual std::string GetString();
  virtual std::vector<int> GetIntArray();
  virtual std::vector<float> GetFloatArray();
  virtual std::vector<std::string> GetStringArray();
  virtual CElasticField* Clone() = 0;
  virtual ~CElasticField();
  virtual void LetFrom(CElasticField* source);
  virtual void Let(std::string text);
  virtual int Cmp(std::string op, CElasticField* other);
  virtual int Cmp(std::string op, std::string text);

  std::string GetName() const { return m_strName; }

 protected:
  std::string m_strName;
  int m_nValue;    // -1 is "infinite"
  float m_fValue;  // -1.0 is "infinite"
  std::string m_strValue;
  std::vector<int> m_vecIntArray;
  std::vector<float> m_vecFloatArray;
  std::vector<std::string> m_vecStringArray;
};

// One integer column.
class CIntField : public CElasticField {
 public:
  explicit CIntField(const std::string& name) : CElasticField(name) {}
  bool Parse(int* column, const char** cursor) override;
  std::string ToString() override;
  void LetFrom(CElasticField* source) override;
  void Let(std::string text) override;
  int Cmp(std::string op, CElasticField* other) override;
  int Cmp(std::string op, std::string text) override;
};

// One string column.
class CStringField : public CElasticField {
 public:
  explicit CStringField(const std::string& name) : CElasticField(name) {}
  bool Parse(int* column, const char** cursor) override;
  std::string ToString() override;
  void LetFrom(CElasticField* source) override;
  void Let(std::string text) override;
  int Cmp(std::string op, CElasticField* other) override;
  int Cmp(std::string op, std::string text) override;
};

// A count column and the column after it: the count, then that many integer elements.
class CCountIntArrayField : public CElasticField {
 public:
  explicit CCountIntArrayField(const std::string& name) : CElasticField(name) {}
  bool Parse(int* column, const char** cursor) override;
  std::string ToString() override;
  int GetCount() override;
  int GetInt() override;
  void LetFrom(CElasticField* source) override;
};

// A count column and the column after it: the count, then that many string elements.
class CCountStringArrayField : public CElasticField {
 public:
  explicit CCountStringArrayField(const std::string& name) : CElasticField(name) {}
  bool Parse(int* column, const char** cursor) override;
  std::string ToString() override;
  int GetCount() override;
  int GetInt() override;
  void LetFrom(CElasticField* source) override;
};
