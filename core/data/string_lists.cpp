// The texts of the string lists as rows of {list, entry, text}, in order of list
// and entry. The lists are assembled from the rows at compile time; entries
// without a row are empty.
#include "core/data/string_lists.h"

namespace {

// Turns a sorted table of texts into numbered string lists that need no work at run time. Each row
// names a list and an entry, and a static_assert rejects a bad table. The list sizes are summed
// into offsets, the offsets place each row's text in one flat array, and the directory points each
// list at its stretch of that array. Each step builds on the one before, so a changed size or an
// added row carries through without further edits.
struct StringRow {
    // Zero-based index into kListCounts and kListOffsets. The rows use only lists 3, 9, 14 and 21;
    // the other lists hold nothing but empty texts.
    uint16_t list;
    // Zero-based position within the list, so it has to stay below that list's count: list 9 has
    // 130 entries and its last row is entry 129.
    uint16_t entry;
    // Points at a string literal, which lasts as long as the program. The same pointer ends up in
    // kEntries, so nobody has to copy or free it.
    const char* text;
};

// Sizes by list number, counting empty entries too: list 3 has 48 entries although three rows fill
// it. A size may be larger than the last row needs but not smaller, or the static_assert below
// stops the build. Raising one size moves the lists after it: with 12 instead of 11 for list 5,
// list 6 would start at 610 instead of 609.
constexpr std::array<uint16_t, kStringListCount> kListCounts = {
    222, 196, 20, 48, 112, 11, 30, 20, 28, 130, 19, 106,
    16, 127, 58, 11, 41, 84, 23, 5, 16, 48, 18, 4,
};

// A new text goes between its neighbours by list, then entry. Gaps are allowed: list 14 has no
// entry 28 and list 21 starts at entry 1. Position matters as well as text. In list 14, entries 0
// to 12 are plain function names and entries 13 to 25 give the same functions in marked-up form,
// 13 places further on, as with abs at 6 and 19.
constexpr StringRow kRows[] = {
    {3, 29, "..."},
    {3, 30, "..."},
    {3, 31, "p"},
    {9, 0, "Imported Document"},
    {9, 1, "This document was created by a previous version of Planimond and will open as a copy."},
    {9, 2, "Document Notice"},
    {9, 3, "This document contains some supplemental information that cannot be read by this version of Planimond. It will open as a copy."},
    {9, 4, "Another document is already open with this title. This document will open as a copy."},
    {9, 5, "This document comes from an older version of Planimond that cannot read documents created by this version. It will open as a copy."},
    {9, 6, "Error"},
    {9, 7, "That operation could not complete because an error occurred."},
    {9, 8, "Motion"},
    {9, 9, "This document may contain contents that will be lost on conversion to Tavenor format. Be sure to also save as a Planimond document in order to avoid losing these contents."},
    {9, 10, "This document was created by a different version of Planimond, and contains objects that are not recognized by this version. The document will open as a copy, without these objects."},
    {9, 11, "Not all of the objects in this document could be saved to that file format. To avoid losing work, please resave this document normally as well."},
    {9, 12, "Some portions of this document could not be opened. The document was probably created with a later version of Planimond. The document will open as a copy."},
    {9, 13, "This document contains components (tools, pages, etc.) that cannot be saved to this file format. These components will not be available when this file is reopened."},
    {9, 14, "Corvanet"},
    {9, 15, "Your sketch has been successfully converted to Corvanet format.\n\nDo you want to preview the result in your browser?"},
    {9, 16, "Some objects in this sketch are not supported by this version of Corvanet, and will not appear in your applet. (These objects have been selected.)\n\nDo you want to preview the result in your browser?"},
    {9, 17, "Be sure to move your HTML document to a folder containing a valid cvn folder before testing it in your browser."},
    {9, 18, "Some objects in this sketch are not supported by this version of Corvanet, and will not appear in your applet. Also, be sure to move your HTML document to a folder containing the cvn folder before testing it in a browser."},
    {9, 19, "Document Problem"},
    {9, 20, "Changes cannot be saved to that document because the document or disk is locked. Please unlock it, or choose Save As to save changes to a different location."},
    {9, 21, "The document name is invalid. Please make sure the document exists and has a valid name."},
    {9, 22, "That document is not a Planimond document."},
    {9, 23, "That document comes from a different version of Planimond and cannot be read."},
    {9, 24, "That document appears to be damaged, and cannot be opened."},
    {9, 25, "That document was created by Version 1 or Version 2 of Planimond. Please open and re-save it with Planimond Version 3 before opening it with this version of Planimond."},
    {9, 26, "Scripts from earlier versions of Planimond cannot be opened in this version. Please re-save the script as a sketch in the earlier version and open the sketch instead."},
    {9, 27, "That document contains no sketches."},
    {9, 28, "Memory"},
    {9, 29, "That document was created with a newer version of Planimond and cannot be opened."},
    {9, 30, "This document was created with a newer version of Planimond. Some information may be lost. The document will open as a copy."},
    {9, 31, "A tool in this document was created with a newer version of Planimond and cannot be read. The document will open as a copy."},
    {9, 32, "A tool in this document was created with a newer version of Planimond and may not work correctly."},
    {9, 33, "There's not enough memory available to complete that operation."},
    {9, 34, "This animation's path does not currently exist. Restore it by dragging objects or undoing steps before animating."},
    {9, 35, "One of this animation's parameters has changed to a calculation that cannot be animated. Restore it by editing the calculation or undoing steps before animating."},
    {9, 36, "Reflect"},
    {9, 37, "You must construct and mark a mirror (line, ray, or segment) before reflecting objects."},
    {9, 38, "This movement's destination does not currently exist. Restore it by dragging objects or undoing steps before moving."},
    {9, 39, "Nothing will move now, because this button's points are already at their destinations."},
    {9, 40, "Locus"},
    {9, 41, "That selection does not define a locus."},
    {9, 42, "Split/Merge"},
    {9, 43, "The children of that point cannot be split apart."},
    {9, 44, "Cannot Rotate"},
    {9, 45, "Rotation by a zero angle has no effect. Please use a different angle."},
    {9, 46, "Cannot Dilate"},
    {9, 47, "Dilation by a zero ratio dilates all objects to a point. Please use a different ratio."},
    {9, 48, "Dilation by an infinite ratio cannot be done. Please use a different ratio."},
    {9, 49, "Undefined Angle"},
    {9, 50, "The marked angle is currently undefined. Do you want to construct the image anyway, in case it exists in the future?"},
    {9, 51, "Undefined Scale Factor"},
    {9, 52, "The marked scale factor is currently undefined. Do you want to construct the dilated image anyway, in case it exists in the future?"},
    {9, 53, "Center Doesn't Exist"},
    {9, 54, "The marked center point does not currently exist. Do you want to construct the image anyway, in case it exists in the future?"},
    {9, 55, "Undefined Distance"},
    {9, 56, "The marked distance measurement does not currently exist. Do you want to construct the translated image anyway, in case it exists in the future?"},
    {9, 57, "Undefined Vector"},
    {9, 58, "Some of these points cannot move to separate destinations, because they are defined in terms of each other. Do you want to move them anyway?"},
    {9, 59, "The marked vector does not currently exist. Do you want to construct the translated image anyway, in case it exists in the future?"},
    {9, 60, "Mirror Doesn't Exist"},
    {9, 61, "The mirror does not currently exist. Do you want to construct the reflected image anyway, in case it exists in the future?"},
    {9, 62, "Transforming Center Only"},
    {9, 63, "Only the marked center point is selected. The center cannot be rotated or dilated about itself."},
    {9, 64, "Reflecting Mirror Only"},
    {9, 65, "Only the marked mirror is selected. The mirror cannot be reflected across itself."},
    {9, 66, "Merged Text"},
    {9, 67, "This document contains menus created with a newer version of Planimond. These special menus will not be available."},
    {9, 68, "The menus in this document were created with a newer version of Planimond and cannot be opened. The document will open as a copy."},
    {9, 69, "The menus in this document were created with a newer version of Planimond and may not work correctly."},
    {9, 70, "You cannot edit merged text. Do you want to split this merged text into the parts which make it up?"},
    {9, 71, "You cannot edit text while it's merged to a point. Do you want to split this text from its point?"},
    {9, 72, "This merged text was created with a custom template. You can edit its parts by splitting them apart, but splitting into parts will lose the custom template. Do you want to split this text into the parts which make it up?"},
    {9, 73, "This merged text was created with a custom template, which will be lost when split apart. Do you want to split this text anyway?"},
    {9, 74, "Units Warning"},
    {9, 75, "Changing a calculation's dimension may affect existing objects that depend on the dimension of the result."},
    {9, 76, "New Coordinate System"},
    {9, 77, "You already have a coordinate system. Do you really want to construct a new one?"},
    {9, 78, "You already have a coordinate system. Do you really want to construct a new one? Click Yes to create a new coordinate system, or No to show the existing one."},
    {9, 79, "Text Tool"},
    {9, 80, "Coordinate and equation text is determined by the measured object, and cannot be edited."},
    {9, 81, "Derivatives"},
    {9, 82, "One or more of your derivatives are too complex to differentiate exactly. Such functions will be defined as approximate derivatives, instead."},
    {9, 83, "One or more of your derivatives appears to be undefined. Such functions will be defined as approximate derivatives, instead."},
    {9, 84, "Differentiation was interrupted. One or more of your derivatives will be defined as approximate derivatives, instead."},
    {9, 85, "That function is the derivative of another function and cannot be edited directly. To change it, edit the function it differentiates."},
    {9, 86, "The selected objects cannot be dragged."},
    {9, 87, "Restart Needed"},
    {9, 88, "You must quit and restart Planimond for your changed screen resolution to take effect."},
    {9, 89, "You must quit and restart Planimond for your changed math symbol font to take effect."},
    {9, 90, "Planimond requires a math symbol font, but the specified symbol font was not found on this computer. Please identify a font to use as the math symbol font."},
    {9, 91, "The math symbol font specified in preferences doesn't appear to be a valid symbol font. Do you want to use Preferences to identify a different font to use as the math symbol font?"},
    {9, 92, "Fixed Unit Length"},
    {9, 93, "You cannot rescale that axis because its was defined by a specific unit length. Change the objects that define the coordinate system to change its unit length."},
    {9, 94, "Trigonometric Functions"},
    {9, 95, "Trig function angles repeat every 2pi units in radians, or every 360 units in degrees. Would you like to switch your preferred angle units from degrees to radians?\n\n(You can also switch units yourself using Preferences.)"},
    {9, 96, "Missing Destination Images"},
    {9, 97, "Before iterating, construct destination points that depend on selected points to define their first iterated images."},
    {9, 98, "Before iterating, calculate destination values that depend on selected values to define their first iterated images."},
    {9, 99, "Before iterating, create destination points and values that depend on selected pre-images to define their first iterated images."},
    {9, 100, "Conflicting Pre-Images"},
    {9, 101, "You cannot iterate points constructed on objects while also iterating those objects. (These points will not appear as pre-images.)"},
    {9, 102, "Presentation"},
    {9, 103, "Link action buttons can only be presented at the end of a sequential presentation."},
    {9, 104, "Links to URLs cannot be presented by a presentation button."},
    {9, 105, "Custom Tools"},
    {9, 106, "Changes to Tool Folder tools will not be saved when you exit Planimond. \r\n\r\nTo save such changes, open the document and edit it directly; or copy the edited tool into an open document using Document Options."},
    {9, 107, "Custom Tool"},
    {9, 108, "Your selection does not define a tool. Select the tool's initial objects and objects constructed by them."},
    {9, 109, "Your selection defines one or more objects that do not presently exist. Do you want to include these objects' definition in your custom tool?"},
    {9, 110, "This step cannot be constructed, because the objects on which it depends are not distinct. (Applying the tool to selections that do not depend on each other will produce distinct objects.)"},
    {9, 111, "That tool is not available (its file is missing)."},
    {9, 112, "Duplicate Name"},
    {9, 113, "That name is already used by another custom tool. Please choose a unique name."},
    {9, 114, "Broken Link"},
    {9, 115, "This button links to a page that is missing from this document."},
    {9, 116, "Link Failed"},
    {9, 117, "That URL cannot be opened in a browser."},
    {9, 118, "Your changes will remove a page referred to by one or more Link buttons. These buttons will no longer work. Do you really want to make the changes?"},
    {9, 119, "Pages Removed"},
    {9, 120, "Your changes will permanently remove one or more pages from this document. Removed pages cannot be retrieved. Do you want really want to make this change?"},
    {9, 121, "A planidoc:// URL cannot be opened until after the document has been saved to establish a base location."},
    {9, 122, "Help Not Found"},
    {9, 123, "Please locate or reinstall your help directory (from the Planimond CD) before accessing help."},
    {9, 124, "Step-By-Step Warning"},
    {9, 125, "Deleting these objects will stop stepping through this tool's construction. Do you want to delete them anyway?"},
    {9, 126, "This step's object does not currently exist. Dragging objects in your sketch may make it, and the objects that depend on it, exist again."},
    {9, 127, "Printing Problem"},
    {9, 128, "Planimond was unable to print this document."},
    {9, 129, "This sketch contains no printable objects."},
    {14, 0, "sin"},
    {14, 1, "cos"},
    {14, 2, "tan"},
    {14, 3, "Arcsin"},
    {14, 4, "Arccos"},
    {14, 5, "Arctan"},
    {14, 6, "abs"},
    {14, 7, "sqrt"},
    {14, 8, "ln"},
    {14, 9, "log"},
    {14, 10, "sgn"},
    {14, 11, "round"},
    {14, 12, "trunc"},
    {14, 13, "<T'sin'>"},
    {14, 14, "<T'cos'>"},
    {14, 15, "<T'tan'>"},
    {14, 16, "<+<T'sin'><T'-1'>>"},
    {14, 17, "<+<T'cos'><T'-1'>>"},
    {14, 18, "<+<T'tan'><T'-1'>>"},
    {14, 19, "<T'abs'>"},
    {14, 20, "<T'sqrt'>"},
    {14, 21, "<T'ln'>"},
    {14, 22, "<T'log'>"},
    {14, 23, "<T'sgn'>"},
    {14, 24, "<T'round'>"},
    {14, 25, "<T'trunc'>"},
    {14, 26, "0123456789.()pe"},
    {14, 27, "Pi"},
    {14, 29, "+-*/^-"},
    {14, 30, "xytr"},
    {14, 31, " ...?"},
    {14, 32, "<T' = undefined'>"},
    {14, 33, "<H<T' = '><%V><%U>>"},
    {14, 34, "x"},
    {14, 35, "y"},
    {14, 36, "theta"},
    {14, 37, "r"},
    {14, 38, "y = f(x)"},
    {14, 39, "x = f(y)"},
    {14, 40, "r = f(theta)"},
    {14, 41, "theta = f(r)"},
    {14, 42, "y"},
    {14, 43, "x"},
    {14, 44, "r"},
    {14, 45, "theta"},
    {14, 46, "= d/dx "},
    {14, 47, "<T'(x) = '>"},
    {14, 48, "<T'(y) = '>"},
    {14, 49, "<H<T'('><!71><T') = '>>"},
    {14, 50, "<T'(r) = '>"},
    {14, 51, "<T'y = f(x)'>"},
    {14, 52, "<T'x = f(y)'>"},
    {14, 53, "<H<T'r = f('><!71><T')'>>"},
    {14, 54, "<H<!71><T' = f(r)'>>"},
    {14, 55, "<H<%0><T'('><%2xd0><T') = '><%2x+0>>"},
    {14, 56, "New Parameter..."},
    {14, 57, "e"},
    {21, 1, "help://hHome.htm"},
    {21, 2, "help://hTranslate.htm"},
    {21, 3, "help://hRotate.htm"},
    {21, 4, "help://hDilate.htm"},
    {21, 5, "help://hReflect.htm"},
    {21, 6, "help://hProperties.htm"},
    {21, 7, "help://hObjectProperties.htm"},
    {21, 8, "help://hLabelProperties.htm"},
    {21, 9, "help://hPlotProperties.htm"},
    {21, 10, "help://hValueProperties.htm"},
    {21, 11, "help://hAnimateProps.htm"},
    {21, 12, "help://hHideShowProps.htm"},
    {21, 13, "help://hMoveProperties.htm"},
    {21, 14, "help://hScrollProperties.htm"},
    {21, 15, "help://hLinkProperties.htm"},
    {21, 16, "help://hPresentProps.htm"},
    {21, 17, "help://hIterationProps.htm"},
    {21, 18, "help://hParameterProps.htm"},
    {21, 19, "help://hTableProps.htm"},
    {21, 20, "help://hPreferences.htm"},
    {21, 21, "help://hUnitsPreferences.htm"},
    {21, 22, "help://hColorPreferences.htm"},
    {21, 23, "help://hTextPreferences.htm"},
    {21, 24, "help://hExportPrefs.htm"},
    {21, 25, "help://hSamplingPrefs.htm"},
    {21, 26, "help://hSystemPrefs.htm"},
    {21, 27, "help://hEditingCaptions.htm"},
    {21, 28, "help://hFontStyle.htm"},
    {21, 29, "help://hPlotPoints.htm"},
    {21, 30, "help://hPlotPoints.htm"},
    {21, 31, "help://hCalculator.htm"},
    {21, 32, "help://hCalculator.htm"},
    {21, 33, "help://hCalculator.htm"},
    {21, 34, "help://hCalculator.htm"},
    {21, 35, "help://hCalculator.htm"},
    {21, 36, "help://hEditParamVal.htm"},
    {21, 37, "help://hNewParameter.htm"},
    {21, 38, "help://hUnivariateColor.htm"},
    {21, 39, "help://hTrivariateColor.htm"},
    {21, 40, "help://hDocumentOptions.htm"},
    {21, 41, "help://hIterate.htm"},
    {21, 42, "help://hMotionController.htm"},
    {21, 43, "help://hPrintPreview.htm"},
    {21, 44, "help://hMenu.htm"},
    {21, 45, "help://hTables.htm"},
    {21, 46, "help://hNoPreviewOffer.htm"},
    {21, 47, "help://hUnsupportedObjs.htm"},
};

// Checks the table in one pass, comparing each row with its list's size and with the row before
// it. Since the order must rise strictly, comparing neighbours is enough to rule out duplicates
// anywhere in the table. It is constexpr so that the static_assert can call it.
constexpr bool RowsInOrderAndInRange()
{
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const StringRow& row = kRows[i];
        // The list number is tested first, and || stops there when it is too large; otherwise
        // kListCounts would be indexed out of range. The entry test matters because the texts
        // share one array: a row {3, 48} would land at 438 + 48 = 486, which is the first entry of
        // list 4.
        if (row.list >= kStringListCount || row.entry >= kListCounts[row.list])
            return false;
        // The first row has no predecessor, and i - 1 would wrap to a huge index for i = 0.
        if (i > 0) {
            const StringRow& prev = kRows[i - 1];
            // Within one list the entry must grow, and an equal entry fails too. Without that, a
            // repeated pair would pass and BuildEntries would silently keep the later text. A new
            // list may start at any entry in its range: {9, 129} followed by {14, 0} passes
            // because 14 is greater than 9.
            if (row.list < prev.list || (row.list == prev.list && row.entry <= prev.entry))
                return false;
        }
    }
    return true;
}
// Stops the build on a bad table. BuildEntries relies on this and checks nothing itself.
static_assert(RowsInOrderAndInRange());

// Running sums of the sizes, with one element more than there are lists. Element i is where list i
// starts and element i + 1 is where it ends, so the last element is the total number of entries.
constexpr std::array<uint32_t, kStringListCount + 1> ListOffsets()
{
    // The braces set the elements to zero, which is also the finished value for list 0; the loop
    // writes from element 1 on.
    std::array<uint32_t, kStringListCount + 1> offsets{};
    // Each start is the previous start plus the previous size: 0, then 222, then 222 + 196 = 418,
    // then 418 + 20 = 438 for list 3. The loop has to run upwards, as it reads the element written
    // on the pass before.
    for (size_t i = 0; i < kStringListCount; ++i)
        offsets[i + 1] = offsets[i] + kListCounts[i];
    return offsets;
}

// Has to be a compile-time constant, because its last element, 1393, is the size of the entry
// array. With the sizes above, list 9 starts at 687, list 14 at 1085 and list 21 at 1323.
constexpr auto kListOffsets = ListOffsets();

// Lays the lists end to end in one array, so that each needs only a start and a count, however
// much the sizes differ.
constexpr std::array<const char*, kListOffsets.back()> BuildEntries()
{
    std::array<const char*, kListOffsets.back()> entries{};
    // Replaces the null pointers left by the braces, so that an entry without a row reads as ""
    // and not as null. It has to come before the loop, whose texts it would otherwise wipe out.
    entries.fill("");
    // List start plus entry gives the slot: {9, 33} goes to 687 + 33 = 720, and {21, 47} to 1323 +
    // 47 = 1370, the last slot before list 22 starts at 1371. The static_assert has already ruled
    // out two rows for the same slot.
    for (const StringRow& row : kRows)
        entries[kListOffsets[row.list] + row.entry] = row.text;
    return entries;
}

// Must be an object at namespace scope: the directory stores addresses inside it, and a constexpr
// pointer may only refer to something with static storage duration.
constexpr auto kEntries = BuildEntries();

// Describes each list by its number, the address of its first text and its count. Readers have to
// respect the count, because the array runs on into the next list: entry 48 of list 3 would give a
// text of list 4 rather than fail.
constexpr std::array<StringList, kStringListCount> BuildDirectory()
{
    std::array<StringList, kStringListCount> lists{};
    // The counter goes into .number through brace initialisation, which rejects a narrowing
    // conversion from a variable, so its type has to fit that field. For i = 9 the result is
    // number 9, the address of kEntries[687] and count 130.
    for (uint32_t i = 0; i < kStringListCount; ++i)
        lists[i] = {.number = i, .entries = &kEntries[kListOffsets[i]], .count = kListCounts[i]};
    return lists;
}

}  // namespace

// A constexpr variable at namespace scope has internal linkage unless an earlier declaration made
// it extern, so use from other files depends on such a declaration before this line. Its value is
// a compile-time constant, so static constructors can already read it.
constexpr std::array<StringList, kStringListCount> gStringLists = BuildDirectory();
