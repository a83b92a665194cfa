// Printing a custom tool's script: the title, on the first page the comment,
// then the rows of the script view (its headers, givens and steps), as many
// on each page as fit between one-inch margins. Every length follows the
// device's resolution; the pages are drawn through the Dc into images, as the
// sketch's pages are.
//
// A row is never split between pages: one that does not fit starts the next
// page. A row taller than a page's whole body is printed alone on its page
// and cut at the bottom margin, so that every job ends.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include <cstdint>

class QPrinter;
class QWidget;
struct Dc;

struct ScriptPrintJob {
    int32_t lastRow;      // rows 1..lastRow of the script view are printed
    std::string title;    // Windows-1252
    std::string comment;  // Windows-1252
};

// The rows a page holds: first .. end - 1.
struct ScriptPageRows {
    int32_t first;
    int32_t end;
};

// The job of the tool the script view shows: its rows, its comment and its
// name followed by " Tool".
ScriptPrintJob ScriptPrintJobOfShownTool();

// Lays out page `page` (from 1) of the job, its rows starting at firstRow, on
// a device of that resolution whose printable area is the size of dc, and
// draws it into dc. The first row it did not place.
int32_t ScriptPrintPage(const ScriptPrintJob& job, int32_t page, int32_t firstRow, int32_t resolution, Dc* dc);

// Prints every page of the job; the rows of each page go into pages when it is
// given. False when the printer could not start or a page could not be made.
bool ScriptPrint(const ScriptPrintJob& job, QPrinter* printer, std::vector<ScriptPageRows>* pages);
// The PDF file a script's job proposes: named after its title, in the folder
// of the front document's own PDF file (that file itself without a title).
QString ScriptPdfFile(const ScriptPrintJob& job);
// The script's Print command: the print dialog, then the job.
bool ScriptPrintWithDialog(const ScriptPrintJob& job, QWidget* parent);
