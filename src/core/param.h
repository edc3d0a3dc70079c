// The parameter file (".\Data\param.txt"): one key per line followed by its comma-separated
// values. Also the line helpers that every text reader of the game shares.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "user32.h"
#include "win32.h"

class CPackFile;

// Line buffer of the text readers (a line with its CR LF must fit).
enum { TEXT_LINE_BUFFER_SIZE = 3072 };
// Longest value of the parameter file.
enum { PARAM_VALUE_MAX = 255 };

// White space of the text files: space, LF, CR, tab and the two bytes of the full-width space
// (0x81, 0x40), each byte on its own.
bool IsWhiteSpaceByte(unsigned char c);
// Number of leading white-space bytes of a text.
size_t CountLeadingWhiteSpace(const char* text);

// True when the line is empty, or holds only white space before a comment ("//" or "##").
bool IsBlankLine(const char* line);
// Ends the line at its first "//", then at the first "##" of what remains. Returns 1.
int StripComment(char* line);
std::string StripCommentString(std::string text);

// Reads the next line (with its CR LF) of a loaded file into buffer. A line that does not fit is
// reported with the file's name and skipped whole, and reading goes on with the next line.
// Returns 1 with a line in buffer, 0 at the end of the data (or without an image).
int ReadTextLine(CPackFile* file, char* buffer, int size, const char* fileName);

// Collects the values of every line of the opened parameter file whose text begins with the key
// (ASCII case ignored), in file order. A null file leaves out untouched.
void ReadKeyValues(CPackFile* file, const char* key, std::vector<std::string>& out);
void ReadParamValues(CPackFile* file, const char* key, std::vector<std::string>& out);
// The same lookup over a stdio stream.
void ReadKeyValuesFromStream(FILE* stream, const char* key, std::vector<std::string>& out);

// Conversion of a value: a float in the usual decimal syntax, an integer as a leading decimal
// number; a text without a number gives 0.
float ParamTextToFloat(const std::string& text);
int ParamTextToInt(const std::string& text);

// Value i of a key's values, stored into value only when it is there; otherwise value keeps what
// it holds and a warning names the key (and the missing value). True when the value was stored.
bool GetParamFloat(const std::vector<std::string>& values, const char* key, int index, float& value);
bool GetParamInt(const std::vector<std::string>& values, const char* key, int index, int& value);
// Looks the key up in the opened parameter file and does the same.
bool ReadParamFloat(CPackFile* file, const char* key, int index, float& value);
bool ReadParamInt(CPackFile* file, const char* key, int index, int& value);

// Numbers of the data files (the parameter file, the record files, the stage layouts) may hold
// anything a person can type. Each is bounded where it is read to the range the game can use: a
// value outside [low, high] becomes the nearest end of the range (Bound) or is refused for the
// fallback, the default (Check), and the debug output names the file, the entry and the value,
// once. Returns the value to use.
int BoundDataInt(int value, int low, int high, const char* file, const std::string& entry);
float BoundDataFloat(float value, float low, float high, const char* file, const std::string& entry);
int CheckDataInt(int value, int low, int high, int fallback, const char* file, const std::string& entry);
float CheckDataFloat(float value, float low, float high, float fallback, const char* file, const std::string& entry);
// Longest time in milliseconds a data file may give: a day.
enum { DATA_TIME_MAX = 86400000 };

// GetParam*/ReadParam* whose value is then bounded to [low, high] (BoundData*, reported as the
// key, and the value's place when the key has several). ReadParamTime reads a time in
// milliseconds, 0 to DATA_TIME_MAX.
bool GetParamFloatIn(const std::vector<std::string>& values, const char* key, int index, float low, float high,
                     float& value);
bool ReadParamFloatIn(CPackFile* file, const char* key, float low, float high, float& value);
bool ReadParamIntIn(CPackFile* file, const char* key, int low, int high, int& value);
bool ReadParamTime(CPackFile* file, const char* key, DWORD& value);

// Scrambled key/value files read through ReadDataLine: the second token of the first line whose
// first token begins with the key (null when none), or its integer (-999 when none).
const char* ReadDataString(FILE* stream, const char* key);
int ReadDataInt(FILE* stream, const char* key);

// Reads every "DATA" line of a table file into values; rows and columns (each may be null) get
// the number of non-blank lines and the values of the first of them. 0 when the file cannot be
// opened, else 1.
int ReadDataTable(const char* fileName, std::vector<std::string>& values, int* columns, int* rows);

// A tab control covering the parent's client area.
HWND CreateTabControl(HWND parent);
