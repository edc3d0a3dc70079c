// The comparator table and its six operators.
#include "core/Compare.h"

#include <cstring>

#include "core/debug.h"

namespace {

// Floats are compared through their difference, formed in double precision.
double FloatDifference(float a, float b) { return static_cast<double>(a) - static_cast<double>(b); }

// Byte-wise comparison of two texts up to their terminating 0.
int TextDifference(const std::string& a, const std::string& b) {
  // strcmp compares as unsigned bytes and stops at the first 0, so anything after a 0 byte inside
  // a std::string is ignored. For example, "abc" against "abd" is negative, so Less holds and
  // Greater does not.
  return std::strcmp(a.c_str(), b.c_str());
}

}  // namespace

bool CGreaterComparator::Compare(int a, int b) { return a > b; }
// If either value is NaN, the difference is NaN, so every operator here gives false except !=,
// which gives true.
bool CGreaterComparator::Compare(float a, float b) { return FloatDifference(a, b) > 0.0; }
bool CGreaterComparator::Compare(std::string a, std::string b) { return TextDifference(a, b) > 0; }

bool CGreaterEqualComparator::Compare(int a, int b) { return a >= b; }
bool CGreaterEqualComparator::Compare(float a, float b) { return FloatDifference(a, b) >= 0.0; }
bool CGreaterEqualComparator::Compare(std::string a, std::string b) {
  return TextDifference(a, b) >= 0;
}

bool CLessComparator::Compare(int a, int b) { return a < b; }
bool CLessComparator::Compare(float a, float b) { return FloatDifference(a, b) < 0.0; }
bool CLessComparator::Compare(std::string a, std::string b) { return TextDifference(a, b) < 0; }

bool CLessEqualComparator::Compare(int a, int b) { return a <= b; }
bool CLessEqualComparator::Compare(float a, float b) { return FloatDifference(a, b) <= 0.0; }
bool CLessEqualComparator::Compare(std::string a, std::string b) {
  return TextDifference(a, b) <= 0;
}

bool CEqualComparator::Compare(int a, int b) { return a == b; }
// Equality needs exactly the same value; two results that differ only in their last bit compare
// unequal.
bool CEqualComparator::Compare(float a, float b) { return FloatDifference(a, b) == 0.0; }
bool CEqualComparator::Compare(std::string a, std::string b) { return TextDifference(a, b) == 0; }

bool CNotEqualComparator::Compare(int a, int b) { return a != b; }
bool CNotEqualComparator::Compare(float a, float b) { return FloatDifference(a, b) != 0.0; }
bool CNotEqualComparator::Compare(std::string a, std::string b) {
  return TextDifference(a, b) != 0;
}

CCompare* CCompare::s_pInstance = nullptr;

CCompare* CCompare::GetInstance() {
  // The table is built on the first call. After DestroyInstance, the next call builds a fresh one.
  if (s_pInstance == nullptr) s_pInstance = new CCompare();
  return s_pInstance;
}

void CCompare::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

// Lookup is by exact text, so "=", "<>" or " <" with a space find nothing and go down the
// unknown-operator path.
CCompare::CCompare() {
  m_mapComparator[">"] = new CGreaterComparator();
  m_mapComparator[">="] = new CGreaterEqualComparator();
  m_mapComparator["<"] = new CLessComparator();
  m_mapComparator["<="] = new CLessEqualComparator();
  m_mapComparator["=="] = new CEqualComparator();
  m_mapComparator["!="] = new CNotEqualComparator();
}

// The table owns the six comparators and deletes them through CComparator's virtual destructor.
CCompare::~CCompare() {
  for (auto& entry : m_mapComparator) delete entry.second;
  m_mapComparator.clear();
}

CComparator* CCompare::Find(const std::string& op) {
  auto it = m_mapComparator.find(op);
  return it == m_mapComparator.end() ? nullptr : it->second;
}

// For example, CompareInt(3, ">=", 3) finds CGreaterEqualComparator and gives 1, while
// CompareInt(3, "=", 3) finds nothing, warns and gives 0. A caller therefore cannot tell a false
// comparison from an unknown operator.
int CCompare::CompareInt(int a, std::string op, int b) {
  CComparator* comparator = Find(op);
  if (comparator == nullptr) {
    DebugPrint("!!! WARNNING !!! : 関係演算子 %s は扱うことができません : %d %s %d\n", op.c_str(), a,
               op.c_str(), b);
    return 0;
  }
  return comparator->Compare(a, b) ? 1 : 0;
}

int CCompare::CompareFloat(float a, std::string op, float b) {
  CComparator* comparator = Find(op);
  if (comparator == nullptr) {
    DebugPrint("!!! WARNNING !!! : 関係演算子 %s は扱うことができません : %f %s %f\n", op.c_str(),
               static_cast<double>(a), op.c_str(), static_cast<double>(b));
    return 0;
  }
  return comparator->Compare(a, b) ? 1 : 0;
}

// All three strings are passed by value down to the comparator's own by-value Compare.
int CCompare::CompareString(std::string a, std::string op, std::string b) {
  CComparator* comparator = Find(op);
  if (comparator == nullptr) {
    DebugPrint("!!! WARNNING !!! : 関係演算子 %s は扱うことができません : %s %s %s\n", op.c_str(),
               a.c_str(), op.c_str(), b.c_str());
    return 0;
  }
  return comparator->Compare(a, b) ? 1 : 0;
}
