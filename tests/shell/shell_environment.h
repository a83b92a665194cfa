// The shell's tests share one application: a QApplication on the offscreen
// platform and the program's own start-up, with message boxes answered by a
// hook that records them. Documents are written into a temporary folder.
// Every widget writes in one font read from a file of the fonts the set-up
// installs, so that sizes and places do not hang on what else a machine has.
#pragma once

#include <QString>

class QAbstractButton;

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

// A left click where the style draws the indicator of a check box or radio
// button (elsewhere on other buttons, at the middle): a click beside the box
// and its text does nothing, and a box may be wider than its text.
void ClickIndicator(QAbstractButton* button);

// A file in the tests' temporary folder.
QString ShellTempPath(const char* name);

// Two free points at (40, 50) and (160, 50) and the segment between them, on
// pages pages, written to path; false when that failed.
bool ShellWriteTwoPointDocument(const QString& path, int pages = 1);
// A page of one point and a custom tool of the name (two point givens, a
// segment), written to path; false when that failed.
bool ShellWriteToolDocument(const QString& path, const char* toolName);
