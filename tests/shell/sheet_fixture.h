// What the property-sheet tests share: a picture of every page of a sheet and
// a click on a check box's own box.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "shell/prop_sheet.h"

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

inline void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}
