// What the property-sheet tests share: a picture of every page of a sheet, a
// click on a check box's own box, and OK or Cancel on the sheet a command opens.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <string>

#include "shell/prop_sheet.h"
#include "shell_environment.h"

inline void ScreenshotPages(CVRKPropSheet* sheet, const std::string& name)
{
    QDir().mkpath("screens");
    const int shown = sheet->Tabs()->currentIndex();
    for (int i = 0; i < sheet->PageCount(); ++i) {
        sheet->Tabs()->setCurrentIndex(i);
        sheet->grab().save(QString::fromStdString("screens/" + name + "_" + std::to_string(i) + ".png"));
    }
    sheet->Tabs()->setCurrentIndex(shown);
}

// A click on a check box's own box (on another button, its middle).
inline void Click(QAbstractButton* button)
{
    ClickIndicator(button);
}

// Once the sheet that the next command opens is up, closes it with the
// button (kIdOk or kIdCancel).
inline void AnswerNextSheetWith(int32_t button)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        // A sheet that lets the user pick in the sketch is not modal.
        CVRKPropSheet* sheet = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = dynamic_cast<CVRKPropSheet*>(w); s && s->isVisible())
                sheet = s;
        if (!sheet)
            return;
        timer->stop();
        timer->deleteLater();
        QTest::mouseClick(sheet->Button(button), Qt::LeftButton);
    });
    timer->start(5);
}

inline void AnswerNextSheetWithOk()
{
    AnswerNextSheetWith(kIdOk);
}
