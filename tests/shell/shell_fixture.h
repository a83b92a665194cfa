// The fixture of the tests that drive the main frame: a document of two
// points and their segment written afresh for each test, opened through the
// application, and every window closed again after the test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <utility>

#include "core/geometry/point.h"
#include "core/interaction/commands.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "platform/qt/menus.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/view.h"
#include "shell_environment.h"

constexpr int kViewWidth = 240;
constexpr int kViewHeight = 160;

// The segment of the test document and the view's background.
constexpr QRgb kSegment = 0x996633;

// The file dialog's name field once the dialog is active; null when either fails.
inline QLineEdit* ActiveFileNameField(QFileDialog* dialog)
{
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!field)
        return nullptr;
    dialog->activateWindow();
    // A dialog counts as active while its parent window has the focus, so
    // the wait is for the dialog itself to become the active window.
    return QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }) ? field : nullptr;
}

// Replaces the field's text by typing, as a user does.
inline void RetypeField(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Answers the folder chooser whenever one comes while it lives: records its
// caption and chooses the folder by typing it, or cancels for an empty one.
class FolderChooserAnswer {
public:
    explicit FolderChooserAnswer(QString folder) : m_folder(std::move(folder))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_captions.append(dialog->windowTitle());
            dialog->grab().save("screens/help_folder_chooser.png");
            QLineEdit* field = m_folder.isEmpty() ? nullptr : ActiveFileNameField(dialog);
            if (!field) {
                dialog->reject();
                return;
            }
            RetypeField(field, m_folder);
            if (QWidget* completion = QApplication::activePopupWidget())
                completion->hide();
            QTest::keyClick(field, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start(5);
    }
    const QStringList& Captions() const { return m_captions; }

private:
    QString m_folder;
    QTimer m_timer;
    QStringList m_captions;
};

class ShellTest : public testing::Test {
public:
    void SetUp() override
    {
        ShellBoxesClear();
        path = ShellTempPath("two_points.vrk");
        ASSERT_TRUE(ShellWriteTwoPointDocument(path));
        frame = TheApp().m_pMainWnd;
        ASSERT_NE(frame, nullptr);
        openBefore = frame->Children().size();
    }
    void TearDown() override
    {
        // Closing asks nothing: the hook answers No to the save question.
        for (CChildFrame* child : frame->Children())
            delete child->parentWidget();
        ShellBoxesClear();
    }

    CVellumoxDoc* Open(const QString& file)
    {
        CVellumoxDoc* doc = TheApp().OpenDocumentFile(file);
        if (doc)
            View(doc)->resize(kViewWidth, kViewHeight);
        return doc;
    }
    static CVRKView* View(CVellumoxDoc* doc) { return doc->m_views.front(); }
    static SketchObject* Object(CVellumoxDoc* doc, int index)
    {
        SketchObject* o = doc->CurrentPage()->firstObject;
        for (int i = 0; i < index && o; ++i)
            o = o->next;
        return o;
    }
    static QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    static void Drag(QWidget* w, QPoint from, QPoint to)
    {
        Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    static RealPoint PositionOf(CVellumoxDoc* doc, int index)
    {
        SketchScope scope(doc->CurrentPage());
        return PointPosition(Object(doc, index));
    }

    // The built menus' item of the command; null when no menu has it.
    QAction* CommandItem(int32_t code) const
    {
        uint16_t record = 0;
        return CmdFindRecord(code, &record) ? MenuItemOfRecord(record) : nullptr;
    }
    // Undo (0) and Redo (1) of the Edit menu.
    QAction* EditAction(int index) const { return CommandItem(index == 0 ? CMD_UNDO : CMD_REDO); }
    // An item's text without its shortcut.
    static QString ItemText(const QAction* item) { return item->text().section('\t', 0, 0).trimmed(); }

    QString path;
    CMainFrame* frame = nullptr;
    qsizetype openBefore = 0;
};
