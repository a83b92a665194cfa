// Keys pressed in the view: typed characters go into an open caption, the
// arrow keys nudge the selection and Delete takes it away.
#include "scenario_fixture_b.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <string>

#include "core/geometry/point.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"

namespace {

class ViewKeysTest : public ScenarioTest {
public:
    // The caption's text as its markup, e.g. "<T5xhello>".
    static std::string Markup(const SketchObject* caption)
    {
        const LayoutNode* root = TextData(caption)->root;
        std::string text(LayNodeToTemplate(root, nullptr, nullptr), '\0');
        LayNodeToTemplate(root, text.data(), nullptr);
        return text;
    }
    // A short press of the arrow key: the nudge runs while the key is held, so
    // its release waits in the queue, where the nudge's reading finds it.
    void Nudge(Qt::Key key) const
    {
        QCoreApplication::postEvent(TheView(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        QTest::keyPress(TheView(), key);
    }
    // The text tool's double click on the paper opens the editor of a new caption.
    bool OpenNewCaption() const
    {
        Click(kIdToolText);
        const QPoint at(60, 60);
        ClickAt(at);
        MouseIn(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        MouseIn(QEvent::MouseButtonRelease, at, Qt::NoButton);
        return doc->CurrentPage()->textEditor != nullptr;
    }
};

TEST_F(ViewKeysTest, TypedCharactersGoIntoANewCaption)
{
    ASSERT_TRUE(OpenNewCaption());
    QTest::keyClicks(TheView(), "Side a");
    Shot("caption_typed");
    ClickAt(QPoint(kViewWidth - 4, kViewHeight - 4));  // outside the box: the edit ends
    EXPECT_EQ(doc->CurrentPage()->textEditor, nullptr);
    SketchObject* caption = NewestOfClass(kClassText);
    ASSERT_NE(caption, nullptr);
    EXPECT_NE(Markup(caption).find("Side a"), std::string::npos) << Markup(caption);
}

TEST_F(ViewKeysTest, WhatAnInputMethodComposesGoesIntoTheCaptionWhole)
{
    ASSERT_TRUE(OpenNewCaption());
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("caf\u00e9 +"));
    QCoreApplication::sendEvent(TheView(), &composed);
    ClickAt(QPoint(kViewWidth - 4, kViewHeight - 4));
    SketchObject* caption = NewestOfClass(kClassText);
    ASSERT_NE(caption, nullptr);
    // The + is text here, not the step command; the accented letter is one byte.
    EXPECT_NE(Markup(caption).find("caf\xe9 +"), std::string::npos) << Markup(caption);
}

TEST_F(ViewKeysTest, ArrowKeysNudgeTheSelectionAndDeleteRemovesIt)
{
    Click(kIdToolPoint);
    ClickAt(QPoint(100, 100));
    SketchObject* point = Last();
    ChooseArrow();
    SelectByClicks({QPoint(100, 100)});
    const RealPoint before = [&] {
        SketchScope scope(doc->CurrentPage());
        return PointPosition(point);
    }();
    Nudge(Qt::Key_Right);
    Nudge(Qt::Key_Down);
    {
        SketchScope scope(doc->CurrentPage());
        EXPECT_EQ(PointPosition(point).x, before.x + 1);
        EXPECT_EQ(PointPosition(point).y, before.y + 1);
    }
    const int count = ObjectCount();
    QTest::keyClick(TheView(), Qt::Key_Delete);
    EXPECT_EQ(ObjectCount(), count - 1);
}

}  // namespace
