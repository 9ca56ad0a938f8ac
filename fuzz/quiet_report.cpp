// The pipeline's reports, dropped: a fuzzer runs millions of refused inputs,
// and keeping their messages would only grow its memory.
#include "report.h"

void ReportFailure(const char*, const char*) {}
void ReportDebugText(const char*) {}
void ShowNotFitsBox() {}
