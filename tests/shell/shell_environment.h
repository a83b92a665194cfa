// The shell's tests share one application: a QApplication on the offscreen
// platform and the program's own start-up, with message boxes answered by a
// hook that records them. Documents are written into a temporary folder.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "core/model/document.h"

struct ShownBox {
    std::string caption;
    std::string text;
    std::string details;
};

// The boxes shown since the last ShellBoxesClear.
const std::vector<ShownBox>& ShellBoxes();
void ShellBoxesClear();

// A file in the tests' temporary folder.
QString ShellTempPath(const char* name);

// Two free points at (40, 50) and (160, 50) and the segment between them, on
// pages pages, written to path; false when that failed.
bool ShellWriteTwoPointDocument(const QString& path, int pages = 1);
// A page of one point and a custom tool of the name (two point givens, a
// segment), written to path; false when that failed.
bool ShellWriteToolDocument(const QString& path, const char* toolName);
