// The shell's document: one core Document with its pages, the file it came
// from and the views that show it. Every page's viewOwner points at the
// document's ViewOwner, through which the core asks the views to redraw.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/base/status.h"
#include "platform/qt/graphics_port.h"

struct Document;
struct Sketch;
class CVRKView;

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
    // Writes the whole file through a temporary beside it; a failed save
    // leaves the document modified and the file untouched. Through a symbolic
    // link the link's target is written and the link stays. 19 (locked),
    // before anything is written, when the file exists and may not be written.
    StatusCode OnSaveDocument(const QString& path);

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
    // After an edit: the frame brings its title and menus up to date.
    void NotifyChanged() const;

    std::function<void()> m_onChanged;

    // What the core holds in Sketch::viewOwner: the methods, then the way back.
    struct Owner {
        ViewOwner owner;
        CVellumoxDoc* doc;
    };

    Document* m_document = nullptr;
    std::vector<CVRKView*> m_views;

private:
    void AttachPages();

    Owner m_viewOwner;
    QString m_path;
    QString m_untitled;
    bool m_bHasWritableFile = false;
};

// Whether the file at path (through links) exists and is read-only: it may not
// be written, or it has no write permission for anyone. The second test keeps
// a file marked read-only from being replaced by a user who could override
// its mode.
bool IsFileReadOnly(const QString& path);
