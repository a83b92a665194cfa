// The Document Options dialog, its reordering list and its runner.
#include "shell/doc_options_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/long_operation.h"
#include "core/interaction/command_host.h"
#include "core/interaction/doc_options.h"
#include "core/interaction/tool_menu.h"
#include "core/model/dialog_host.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_services.h"
#include "platform/qt/small_services.h"
#include "platform/qt/window_services.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/popup_button.h"
#include "shell/prop_pages.h"

// ---- The list

namespace {

// The band is centred on its edge, so half of it lies in each neighbouring row: an edge at y = 40
// is covered from 38 to 41.
constexpr int kMarkHeight = 4;

}  // namespace

CDocOptListBox::CDocOptListBox(QWidget* parent) : QListWidget(parent)
{
    // The dialog relies on there being one selected row: currentRow() is the page or tool that a
    // rename or a removal acts on.
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// An item under the point wins, so only points outside the rows reach the test for the gap. With a
// last row 20 high that ends at y = 59, a point from 60 to 79 gives the row count, meaning a drop
// after the last item, and a point further down gives -1. An empty list offers no drop position.
int CDocOptListBox::DropTarget(QPoint at) const
{
    if (const QListWidgetItem* item = itemAt(at))
        return row(item);
    if (count() == 0)
        return -1;
    const QRect last = visualItemRect(this->item(count() - 1));
    return at.y() >= last.bottom() && at.y() <= last.bottom() + last.height() ? count() : -1;
}

void CDocOptListBox::SetMark(int target)
{
    // Move events come in quick succession; the list is repainted only when the mark really
    // changes place.
    if (target == m_mark)
        return;
    m_mark = target;
    viewport()->update();
}

void CDocOptListBox::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the pressed row is already current, and the dialog has
    // followed it, before the drag state is taken.
    QListWidget::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton ? DropTarget(event->position().toPoint()) : -1;
    // The gap below the last item is a valid place to drop but holds no item to pick up.
    if (m_pressed >= count())
        m_pressed = -1;
    m_pressAt = event->position().toPoint();
}

// Moves are not passed to the base class, whose own selection by dragging would otherwise change
// the current row while an item is being carried.
void CDocOptListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed < 0)
        return;
    const QPoint at = event->position().toPoint();
    // The start distance counts only until the drag has begun; after that a return close to the
    // press point still moves the mark.
    if (!m_dragging && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    const int target = DropTarget(at);
    SetMark(target);
    viewport()->setCursor(target < 0 ? Qt::ForbiddenCursor : Qt::SizeVerCursor);
}

// The drag state is copied and reset before onDrop runs, because the handler refills the list and
// the remembered row numbers no longer fit it. A release that ends a drag is kept from the base
// class, so it does not also count as a click.
void CDocOptListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool dropped = m_dragging;
    const int from = m_pressed;
    const int target = m_mark;
    m_dragging = false;
    m_pressed = -1;
    SetMark(-1);
    viewport()->unsetCursor();
    if (!dropped) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    // Onto itself or onto the gap just below itself: nothing moves.
    if (target >= 0 && target != from && target != from + 1 && onDrop)
        onDrop(from, target);
}

// The rows are painted first so that the mark lies on top of them. A mark equal to the row count
// has no item of its own to measure, so it is placed just under the last row.
void CDocOptListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (m_mark < 0 || count() == 0)
        return;
    const bool after = m_mark >= count();
    const QRect r = visualItemRect(item(after ? count() - 1 : m_mark));
    const int y = after ? r.bottom() + 1 : r.top();
    QPainter painter(viewport());
    painter.fillRect(QRect(0, y - kMarkHeight / 2, viewport()->width(), kMarkHeight), QBrush(Qt::black, Qt::Dense4Pattern));
}

// ---- The dialog

namespace {

// The dialog reaches its controls through these ids and keeps few pointers to them, so an id must
// stay unique within the dialog.
enum : int32_t {
    kViewTools = 1272,
    kViewPages = 1273,
    kNameCaption = 1274,
    kNameEdit = 1154,
    kList = 1181,
    kAdd = 1177,
    kRemove = 1178,
    kShow = 1159,
    kSelectButtons = 1200,
    kBrokenText = 1201,
    kBrokenGroup = 1202,
    kNoTools = 1278,
};

// The list and the entries that ListQString fetches for the page menu. AddPageMenu sets the order
// in the menu, not these numbers.
constexpr uint16_t kListMenus = 3;
constexpr uint16_t kEntryOtherDocuments = 22;
constexpr uint16_t kEntryAllPages = 23;
constexpr uint16_t kEntryBlankPage = 24;
constexpr uint16_t kEntryDuplicate = 25;
constexpr uint16_t kEntryThisDocument = 26;
// Goes to BeginLongOperation, not to ListQString, so it does not count within the list above.
constexpr uint16_t kCaptionDuplicating = 3;

struct ViewTexts {
    int32_t id;
    const char* pages;
    const char* tools;
};
// The same four controls serve both views, and SetView writes the column that fits. A further
// control whose caption depends on the view needs a row here.
constexpr std::array<ViewTexts, 4> kViewTexts = {{
    {kNameCaption, "&Page Name:", "&Tool Name:"},
    {kAdd, "&Add Page", "&Copy Tool"},
    {kRemove, "&Remove Page", "&Remove Tool"},
    {kShow, "Show Page &Tabs", "Show &Script View"},
}};

// Hands the widget back with its own type, so a control can be created, numbered and put in a
// layout in one expression.
template <typename W>
W* WithId(W* widget, int32_t id)
{
    widget->setProperty(kControlIdProperty, id);
    return widget;
}

QString PageName(const Document* document, int32_t index)
{
    // One more than the longest name, for the terminating zero.
    char name[kDocOptNameMax + 1];
    DocOptGetPageName(document, index, name);
    return CodePageToQString(name);
}

QString ToolName(int32_t index)
{
    // Starts zeroed, so an index for which nothing is written gives an empty name.
    char name[kDocOptNameMax + 1] = {};
    DocOptGetToolName(index, name, sizeof name);
    return CodePageToQString(name);
}

// The cast is unchecked: it holds because CVellumoxDoc passes itself as the owner to NewDocument
// and DocFileRead. Another kind of owner would break the callers here.
CVellumoxDoc* ShellDocument(const Document* document)
{
    return document ? static_cast<CVellumoxDoc*>(document->owner) : nullptr;
}

// Found through the main window's child frames. Frames without a document are passed over, and
// without a main window the result is empty.
std::vector<CVellumoxDoc*> OtherDocuments(const Document* document)
{
    std::vector<CVellumoxDoc*> others;
    if (!TheApp().m_pMainWnd)
        return others;
    for (CChildFrame* child : TheApp().m_pMainWnd->Children())
        if (child->m_pDocument && child->m_pDocument->m_document != document)
            others.push_back(child->m_pDocument);
    return others;
}

// The window title without an extension of at most three characters.
std::string TitleWithoutExtension(const QString& title)
{
    std::string text = CodePageFromQString(title);
    // In "plan.vrk" the dot is at 4 and the size is 8, so 4 + 4 >= 8 holds and "plan" remains;
    // "plan.html" has size 9 and stays whole.
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot + 4 >= text.size())
        text.resize(dot);
    return text;
}

}  // namespace

// The current document is taken once, for the dialog's whole life; RunOptionsDialog makes sure
// there is one. The captions that depend on the view stay empty until the SetView call at the end,
// which therefore has to follow the creation of all controls.
CDocOptionsDlg::CDocOptionsDlg(int32_t* record, bool picking)
    : CVRKDialog(record, nullptr, picking),
      m_document(static_cast<Document*>(gCurrentDocument)),
      m_list(WithId(new CDocOptListBox, kList))
{
    setWindowTitle("Document Options");
    auto* layout = new QVBoxLayout(this);
    auto* view = new QHBoxLayout;
    layout->addLayout(view);
    auto* viewCaption = new QLabel("&View:");
    view->addWidget(viewCaption);
    auto* pagesView = WithId(new QRadioButton("Pages"), kViewPages);
    viewCaption->setBuddy(pagesView);
    auto* toolsView = WithId(new QRadioButton("Tools"), kViewTools);
    view->addWidget(pagesView);
    view->addWidget(toolsView);
    view->addStretch();
    auto* name = new QHBoxLayout;
    layout->addLayout(name);
    auto* nameCaption = WithId(new QLabel, kNameCaption);
    name->addWidget(nameCaption);
    auto* nameEdit = WithId(new QLineEdit, kNameEdit);
    nameCaption->setBuddy(nameEdit);
    nameEdit->setMaxLength(kDocOptNameMax);
    name->addWidget(nameEdit);
    auto* body = new QHBoxLayout;
    layout->addLayout(body);
    body->addWidget(m_list, 1);
    auto* noTools = WithId(new QLabel("This document has no custom tools."), kNoTools);
    noTools->setWordWrap(true);
    body->addWidget(noTools, 1);
    auto* side = new QVBoxLayout;
    body->addLayout(side);
    auto* add = WithId(new CPopupMenuButton, kAdd);
    side->addWidget(add);
    side->addWidget(WithId(new QPushButton, kRemove));
    side->addWidget(WithId(new QCheckBox, kShow));
    side->addStretch();
    auto* broken = WithId(new QGroupBox("Broken Links"), kBrokenGroup);
    auto* brokenLayout = new QHBoxLayout(broken);
    auto* brokenText = WithId(new QLabel("This page contains buttons that link to missing pages."), kBrokenText);
    brokenText->setWordWrap(true);
    brokenLayout->addWidget(brokenText, 1);
    brokenLayout->addWidget(WithId(new QPushButton("Select &Buttons"), kSelectButtons));
    layout->addWidget(broken);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    for (const auto& [id, text] : {std::pair{kIdHelp, "Help"}, std::pair{kIdCancel, "Cancel"}, std::pair{kIdOk, "OK"}}) {
        auto* button = WithId(new QPushButton(text), id);
        button->setDefault(id == kIdOk);
        buttons->addWidget(button);
        if (id == kIdOk)
            connect(button, &QPushButton::clicked, this, [this] { accept(); });
        else if (id == kIdCancel)
            connect(button, &QPushButton::clicked, this, [this] { reject(); });
    }

    // The button passes on command ids; this one asks for its menu, which OnAdd builds anew each
    // time from the current pages or tools.
    add->onCommand = [this](int32_t id, CPopupMenuButton*) {
        if (id == kAdd + kPopupOwnerMenuOffset)
            OnAdd();
    };
    connect(pagesView, &QRadioButton::clicked, this, [this] { SetView(true); });
    connect(toolsView, &QRadioButton::clicked, this, [this] { SetView(false); });
    // textEdited comes from the user's typing only, so the setText in UpdateControls cannot rename
    // anything.
    connect(nameEdit, &QLineEdit::textEdited, this, [this] { OnNameEdited(); });
    // Sent on Enter and when the edit loses the focus. A click on another row takes the focus
    // before it changes the row, so the typed name still goes to the old one.
    connect(nameEdit, &QLineEdit::editingFinished, this, [this] { CommitName(true); });
    // The page is changed before the controls are updated, because the check for broken links
    // looks at the document's current page.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        if (m_pagesView)
            GoToPage(m_document, row);
        UpdateControls();
    });
    // The first click has already gone to the page, so the double click only has to close the
    // dialog with OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_pagesView)
            accept();
    });
    m_list->onDrop = [this](int from, int target) { OnDrop(from, target); };
    connect(PageItem<QPushButton>(this, kRemove), &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(PageItem<QCheckBox>(this, kShow), &QCheckBox::clicked, this, [this](bool on) { OnShow(on); });
    connect(PageItem<QPushButton>(this, kSelectButtons), &QPushButton::clicked, this, [this] { OnSelectButtons(); });

    // The third number of the record picks the view: 0 for pages, anything else for tools; without
    // a record it is pages. setChecked does not send clicked, so SetView is called directly.
    m_pagesView = !record || record[2] == 0;
    (m_pagesView ? pagesView : toolsView)->setChecked(true);
    SetView(m_pagesView);
}

int32_t CDocOptionsDlg::ItemCount() const
{
    return m_pagesView ? DocPageCount(m_document) : DocOptToolCount();
}

void CDocOptionsDlg::SetView(bool pages)
{
    // Must come before m_pagesView changes, since the row means a tool only while the tools are
    // listed. Pages need no such memory, as the document knows its current page. During
    // construction the list is still empty and nothing is stored.
    if (!m_pagesView && m_list->currentRow() >= 0)
        m_toolsSelection = m_list->currentRow();
    m_pagesView = pages;
    for (const ViewTexts& t : kViewTexts)
        PageSetText(this, t.id, pages ? t.pages : t.tools);
    PageItem<CPopupMenuButton>(this, kAdd)->Attach();
    // A negative index would make FillList reuse the row of the view being left, so it is raised
    // to 0.
    FillList(pages ? std::max(CurrentPageIndex(m_document), 0) : m_toolsSelection);
    update();
}

void CDocOptionsDlg::FillList(int select)
{
    // Read before clear(), which drops the current row.
    if (select < 0)
        select = std::max(m_list->currentRow(), 0);
    const int32_t count = ItemCount();
    // With two rows left after the last of three was removed, select 2 becomes 1. An empty list
    // gives -1, and no row is selected.
    select = std::min(select, count - 1);
    // Unblocked, clear() and setCurrentRow() would run the row handler on a half-filled list. With
    // the signals held back, the page change and the update of the controls are done once,
    // explicitly, below.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int32_t i = 0; i < count; ++i)
        m_list->addItem(m_pagesView ? PageName(m_document, i) : ToolName(i));
    if (select >= 0) {
        m_list->setCurrentRow(select);
        if (m_pagesView)
            GoToPage(m_document, select);
    }
    UpdateControls();
}

void CDocOptionsDlg::UpdateControls()
{
    const int32_t count = ItemCount();
    const int row = m_list->currentRow();
    EnableDlgItem(kAdd, m_pagesView || ToolMenuHasTools(true));
    const bool noTools = !m_pagesView && count == 0;
    PageShow(this, kNoTools, noTools);
    for (const int32_t id : {kList, kNameEdit, kNameCaption})
        PageShow(this, id, !noTools);
    // The only page cannot be removed, so a document keeps at least one, while the tools may all
    // go.
    EnableDlgItem(kRemove, m_pagesView ? row >= 0 && count > 1 : count > 0);
    auto* show = PageItem<QCheckBox>(this, kShow);
    show->setEnabled(!m_pagesView || count > 1);
    show->setChecked(m_pagesView ? m_document->showPageTabs != 0 : IsScriptViewVisible());
    auto* name = PageItem<QLineEdit>(this, kNameEdit);
    // Text the user is in the middle of typing is left alone. CommitName clears the modified mark,
    // after which the stored name may replace it.
    if (!name->hasFocus() || !name->isModified())
        name->setText(row >= 0 && m_list->item(row) ? m_list->item(row)->text() : QString());
    // Passing false only asks whether there are such links; OnSelectButtons repeats the search
    // with true.
    const bool broken = m_pagesView && m_document->currentPage &&
                        DocOptFindBrokenLinks(m_document, m_document->currentPage, false) > 0;
    EnableDlgItem(kSelectButtons, broken);
    for (const int32_t id : {kSelectButtons, kBrokenText, kBrokenGroup})
        PageShow(this, id, broken);
    // Showing or hiding the group changes the height needed; before the dialog is on screen there
    // is nothing to refit.
    if (isVisible())
        adjustSize();
}

// A tool is renamed with every keystroke, a page only once the edit is finished. The row in the
// list keeps its old text until CommitName.
void CDocOptionsDlg::OnNameEdited()
{
    if (m_pagesView || m_list->currentRow() < 0)
        return;
    const std::string name = CodePageFromQString(PageItem<QLineEdit>(this, kNameEdit)->text());
    DocOptRenameTool(m_list->currentRow(), name.c_str());
}

void CDocOptionsDlg::CommitName(bool fromKillFocus)
{
    const int row = m_list->currentRow();
    // Refilling the list or redrawing can move the focus and so finish the edit again; the flag
    // stops that nested commit.
    if (m_committing || row < 0)
        return;
    m_committing = true;
    auto* edit = PageItem<QLineEdit>(this, kNameEdit);
    // The edit limits characters, but a character may take more than one byte in the code page, so
    // the converted name is cut once more.
    const std::string name = CodePageFromQString(edit->text()).substr(0, kDocOptNameMax);
    if (m_pagesView)
        DocOptRenamePage(m_document, row, name.c_str());
    else
        DocOptRenameTool(row, name.c_str());
    edit->setModified(false);
    if (fromKillFocus) {
        const QSignalBlocker quiet(m_list);
        // Only this row's text changes, so the selection stays put. It is read back from the core
        // rather than from the edit, and so shows the name as it was stored.
        m_list->item(row)->setText(m_pagesView ? PageName(m_document, row) : ToolName(row));
    } else {
        FillList(row);
    }
    if (m_pagesView)
        RefreshDocument();
    m_committing = false;
}

// Called after changes to pages; the tool operations leave it out. A document without a shell
// owner is passed over.
void CDocOptionsDlg::RefreshDocument()
{
    if (CVellumoxDoc* doc = ShellDocument(m_document)) {
        doc->UpdateAllViews();
        doc->NotifyChanged();
    }
}

void CDocOptionsDlg::OnRemove()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    if (m_pagesView)
        DocOptDeletePage(m_document, row);
    else
        DocOptDeleteTool(row);
    if (m_pagesView)
        RefreshDocument();
    // The same row number now belongs to the item that followed the removed one, or FillList
    // lowers it to the new last row.
    FillList(row);
}

// The page tabs are a property of the document, so it is marked as modified; the script view is
// merely shown or hidden.
void CDocOptionsDlg::OnShow(bool checked)
{
    if (m_pagesView) {
        m_document->showPageTabs = checked ? 1 : 0;
        SetDocumentModified(m_document, 1);
        RefreshDocument();
    } else {
        ShowScriptView(checked ? 1 : 0);
    }
}

void CDocOptionsDlg::OnSelectButtons()
{
    DocOptFindBrokenLinks(m_document, m_document->currentPage, true);
    FillList(-1);
    RefreshDocument();
}

void CDocOptionsDlg::OnDrop(int from, int target)
{
    // The target counts rows with the dragged one still in place, and taking that out moves the
    // later rows up by one. Row 1 dropped before row 4 ends as row 3; row 3 dropped before row 1
    // ends as row 1.
    const int to = target > from ? target - 1 : target;
    if (m_pagesView)
        DocOptMovePage(m_document, from, to);
    else
        DocOptMoveTool(from, to);
    FillList(to);
    if (m_pagesView)
        RefreshDocument();
}

void CDocOptionsDlg::OnAdd()
{
    // A name still being typed is stored first, while its row is selected; the page menu then
    // shows it too.
    CommitName(false);
    if (m_pagesView)
        AddPageMenu();
    else
        CopyToolMenu();
}

void CDocOptionsDlg::AddBlankPage()
{
    Sketch* page = nullptr;
    // The new page gets the same view owner as the first page, or none when there is no page. On
    // failure the list stays as it was.
    const Sketch* first = GetPage(m_document, 0);
    if (AddDocumentItem(m_document, &page, kDocSlotPages, first ? first->viewOwner : nullptr) != kStatusOk)
        return;
    SetDocumentModified(m_document, 1);
    RefreshDocument();
    FillList(DocPageCount(m_document) - 1);
}

void CDocOptionsDlg::NameCopiedPage(Document* source, int32_t sourcePage)
{
    const int32_t last = DocPageCount(m_document) - 1;
    const Sketch* copy = GetPage(m_document, last);
    // A copy that brought its own name keeps it.
    if (!copy || (copy->name && copy->name[0]))
        return;
    std::string name = TitleWithoutExtension(ShellDocument(source)->GetTitle());
    const std::string number = ":" + std::to_string(sourcePage + 1);
    // An unnamed third page of "plan.vrk" becomes "plan:3", and the page of a one-page document
    // just "plan". A number that would exceed the limit is left out whole, not cut.
    if (DocPageCount(source) > 1 && name.size() + number.size() <= kDocOptNameMax)
        name += number;
    DocOptRenamePage(m_document, last, name.c_str());
}

void CDocOptionsDlg::DuplicatePages(Document* source, int32_t page)
{
    LongOperation* feedback = BeginLongOperation(kCaptionDuplicating, 0, 0);
    const int32_t first = page < 0 ? 0 : page;
    // Fixed before the loop: when the source is this document, its page count grows with each
    // copy, and the copies must not be copied in turn.
    const int32_t end = page < 0 ? DocPageCount(source) : page + 1;
    for (int32_t i = first; i < end; ++i) {
        // A failure ends the run but keeps the pages already copied, so the feedback is closed and
        // the list refilled in either case.
        if (DocOptDuplicatePage(m_document, GetPage(source, i)) != kStatusOk)
            break;
        if (source != m_document)
            NameCopiedPage(source, i);
    }
    EndLongOperation(feedback);
    RefreshDocument();
    FillList(DocPageCount(m_document) - 1);
}

void CDocOptionsDlg::AddPageMenu()
{
    auto* button = PageItem<CPopupMenuButton>(this, kAdd);
    QMenu menu(this);
    menu.addAction(button->text())->setEnabled(false);
    menu.addSeparator();
    // A choice triggered anywhere in the tree closes the whole menu. The
    // resource texts keep their mnemonics; names show their '&' as typed.
    std::function<void()> choice;
    auto offer = [&](QMenu* into, const QString& text, std::function<void()> run) {
        QAction* item = into->addAction(text);
        // run is captured by value because it ends with this call of offer; choice and menu
        // outlive exec() and may be captured by reference. The choice is only noted here and
        // carried out after the menu has closed, as it redraws the views and refills the list.
        connect(item, &QAction::triggered, &menu, [&, run] {
            choice = run;
            menu.close();
        });
    };
    offer(&menu, ListQString(kListMenus, kEntryBlankPage), [this] { AddBlankPage(); });
    QMenu* duplicate = menu.addMenu(ListQString(kListMenus, kEntryDuplicate));
    duplicate->addAction(ListQString(kListMenus, kEntryThisDocument))->setEnabled(false);
    for (int32_t i = 0; i < DocPageCount(m_document); ++i)
        offer(duplicate, DoubledAmpersands(PageName(m_document, i)), [this, i] { DuplicatePages(m_document, i); });
    const std::vector<CVellumoxDoc*> others = OtherDocuments(m_document);
    if (!others.empty()) {
        duplicate->addSeparator();
        duplicate->addAction(ListQString(kListMenus, kEntryOtherDocuments))->setEnabled(false);
    }
    for (CVellumoxDoc* other : others) {
        Document* source = other->m_document;
        // A document with one page needs no submenu; its title stands for that page.
        if (DocPageCount(source) == 1) {
            offer(duplicate, DoubledAmpersands(other->GetTitle()), [this, source] { DuplicatePages(source, 0); });
            continue;
        }
        QMenu* pages = duplicate->addMenu(DoubledAmpersands(other->GetTitle()));
        for (int32_t i = 0; i < DocPageCount(source); ++i)
            offer(pages, DoubledAmpersands(PageName(source, i)), [this, source, i] { DuplicatePages(source, i); });
        pages->addSeparator();
        offer(pages, ListQString(kListMenus, kEntryAllPages), [this, source] { DuplicatePages(source, -1); });
    }
    menu.exec(button->mapToGlobal(QPoint(0, 0)));
    if (choice)
        choice();
}

void CDocOptionsDlg::CopyToolMenu()
{
    auto* button = PageItem<CPopupMenuButton>(this, kAdd);
    QMenu menu(this);
    menu.addAction(button->text())->setEnabled(false);
    ToolMenu record{.mode = kToolMenuCopyFrom, .entries = nullptr, .count = 0, .capacity = 0};
    if (!ToolMenuBuild(&menu, &record, m_document))
        return;
    LabelToolMenu(&menu, record);
    const auto* tools = static_cast<const ToolList*>(m_document->slots[kDocSlotTools].items);
    const int32_t before = tools ? ToolListCount(tools) : 0;
    const QAction* chosen = menu.exec(button->mapToGlobal(QPoint(0, 0)));
    // A cancelled menu and an entry without data, such as the caption, both give 0 and pick
    // nothing.
    const int32_t id = chosen && chosen->data().isValid() ? chosen->data().toInt() : 0;
    if (id > 0 && ToolMenuPick(id, &record, false)) {
        // The list is fetched again because there may have been none before the pick. Only when it
        // has really grown is its last tool handed to the options operations.
        tools = static_cast<const ToolList*>(m_document->slots[kDocSlotTools].items);
        if (tools && ToolListCount(tools) > before)
            DocOptAddLastTool();
    }
    ToolMenuFree(&record);
    FillList(DocOptToolCount() - 1);
}

// ---- The runner

bool RunOptionsDialog(int32_t kind, int32_t* record, int32_t count, int32_t helpTopic)
{
    // The constructor reads record[2], so a record with fewer than three numbers is refused; no
    // record at all is fine. False stands for a refused start as well as for a cancelled dialog.
    if (kind != kDialogDocumentOptions || !gCurrentDocument || (record && count < 3))
        return false;
    CDocOptionsDlg dialog(record, false);
    dialog.SetHelpTopic(helpTopic);
    return dialog.DoModal() == kIdOk;
}
