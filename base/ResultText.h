#pragma once
// What the user is told about a result code (base/ResultCodes.h): the
// message table.

// The message of a code, or null (success, already reported, cancelled,
// unknown codes).
const char* GetResultText(int code);

// Reports the code's message at error level; silent for codes without text.
void ReportResultError(int code);
