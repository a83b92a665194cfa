// The shell's document: one core Document with its pages, the file it came
// from and the views that show it. Every page's viewOwner points at the
// document, through which the host services reach the views.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/base/rect.h"
#include "core/base/status.h"
#include "platform/qt/graphics_port.h"

struct Document;
struct Sketch;
class CVRKView;

// What the next save writes: the document, the document at the handheld
// level (".vk4"), or a web page of the current page (".htm"). Set by the save
// dialog and reset after every save.
enum class SaveFormat : int32_t { kDocument = 0, kSecondFormat = 1, kWebPage = 2 };

class CVellumoxDoc {
public:
    CVellumoxDoc();
    ~CVellumoxDoc();
    CVellumoxDoc(const CVellumoxDoc&) = delete;
    CVellumoxDoc& operator=(const CVellumoxDoc&) = delete;

    // A document of one empty page; 100 when out of memory.
    StatusCode OnNewDocument();
    // Reads the file; on failure nothing of it is kept and the status is the
    // stream's or the reader's (the caller shows it). A notice comes back with
    // the document. A file that another open document shows already opens as
    // a copy, with notice 6.
    StatusCode OnOpenDocument(const QString& path);
    // The open's status as an alert; when the file's newer writer left a text
    // for it, that text instead: at once for a file that did not open, else
    // once the document is shown (OnOpenShown).
    void ReportOpenStatus(StatusCode status, const QString& path);
    // After the window of a document read from a file is shown: the selected
    // action buttons of its page are performed, then the newer writer's text
    // is shown.
    void OnOpenShown();
    // Writes the whole file through a temporary beside it; a failed save
    // leaves the document modified and the file untouched. Through a symbolic
    // link the link's target is written and the link stays. 19 (locked),
    // before anything is written, when the file exists and may not be written.
    // The file saved becomes the document's and the newest recent file.
    // A web page (m_saveFormat) leaves the document's path and modified flag
    // alone: without the applet beside it 13 becomes 15 and 14 becomes 16;
    // with it the preview question is asked here and 0 comes back.
    // m_saveFormat is the document format again afterwards.
    StatusCode OnSaveDocument(const QString& path);
    // The name a save dialog proposes: the file's path, else the title cut
    // before the first of " #%;/\" with the document extension.
    QString ProposedSaveName() const;
    // The frame titles' page part: " - " and the current page's name, or its
    // number from 1 when it has none and the document has several pages;
    // empty otherwise.
    QString PageTitleSuffix() const;

    bool IsModified() const;
    // The window title: the file's name, or the untitled name.
    QString GetTitle() const;
    const QString& GetPathName() const { return m_path; }
    // The document came from, or was saved to, a file it may write; Save asks
    // for a new name otherwise.
    bool HasWritableFile() const { return m_bHasWritableFile; }
    Sketch* CurrentPage() const;
    // Every view of the document draws anew.
    void UpdateAllViews();
    // The view last given the focus or a press while it is still a view of
    // the document, else the first view; null without views.
    CVRKView* GetActiveView() const;
    void SetActiveView(CVRKView* view);
    // The extent the views scroll over: the page's objects 5 pixels out, or
    // the first view's client area for an empty page; every view's bars follow.
    void RecalcViewExtents();
    // The same from the page rectangle as the last drawing pass left it.
    void FollowPageRect();
    // After an edit: the frame brings its title and menus up to date.
    void NotifyChanged() const;
    // The views that show part of the sketch rectangle redraw it, at once with
    // now; they have then followed the page's motions up to its current tick.
    void RedrawArea(const IntRect& area, bool now);
    // The page's motions went on while no view had anything of them to
    // redraw: what moves has left the views, and their extents lag behind.
    bool ViewsLagMotion(const Sketch* page) const;

    std::function<void()> m_onChanged;

    Document* m_document = nullptr;
    std::vector<CVRKView*> m_views;
    // Device pixels (left, top, right, bottom).
    DcRect m_extent{0, 0, 100, 100};
    SaveFormat m_saveFormat = SaveFormat::kDocument;
    // The file's name has the second format's extension.
    bool m_bSecondFormat = false;

private:
    void AttachPages();
    void ShowOpenNotice();

    CVRKView* m_pActiveView = nullptr;
    QString m_path;
    QString m_untitled;
    // The text a newer writer of the file gave for the open's status, until shown.
    QString m_openNotice;
    bool m_bHasWritableFile = false;
    // The current page's motion tick count at the last redraw that showed something.
    uint32_t m_paintTickStamp = 0;
};

// Whether the file at path (through links) exists and is read-only: it may not
// be written, or it has no write permission for anyone. The second test keeps
// a file marked read-only from being replaced by a user who could override
// its mode.
bool IsFileReadOnly(const QString& path);
