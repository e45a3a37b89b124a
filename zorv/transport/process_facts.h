#pragma once

#include <cstdint>
#include <string>

// Facts every log record carries, read cheaply on the logging caller's thread.
namespace kq::logtransport {

// The executable's file name without folder and extension.
std::string executableName();
uint32_t processId();
// The calling thread's id as the operating system knows it.
uint32_t currentThreadId();
// Local wall-clock time now as days since 1899-12-30. The zone offset is looked up at most
// once a second, so a call costs a clock read, not a time-zone conversion.
double localNowDays();
// Bytes currently allocated from the heap by this process.
int64_t allocatedBytes();

}  // namespace kq::logtransport
