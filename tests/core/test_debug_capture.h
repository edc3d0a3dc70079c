// Captures the debugger output of the code under test and brings the diagnostic state back to the
// state at load around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug.h"
#include "platform_testing.h"

class DebugCaptureTest : public ::testing::Test {
 protected:
  static std::vector<std::string>& Captured() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Capture(const char* text) { Captured().push_back(text != nullptr ? text : "(null)"); }

  void SetUp() override {
    ResetDiagnosticState();
    Captured().clear();
    SetDebugSinkForTesting(&DebugCaptureTest::Capture);
  }
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    ResetDiagnosticState();
  }

  static std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  static bool FileExists(const char* name) {
    std::ifstream in(name);
    return in.good();
  }
  static void WriteFile(const char* name, const std::string& text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
  }
};
