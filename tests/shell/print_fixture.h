// What the printing and preview tests share: a document whose sketch is two
// pages wide at 100%, and screenshots.
#pragma once

#include <QDir>
#include <QWidget>

#include "doc_builder.h"
#include "shell_environment.h"

// A point at each end of a segment 1160 pixels long.
constexpr RealPoint kWideLeftEnd = {40, 60};
constexpr RealPoint kWideRightEnd = {1200, 60};

inline bool WriteWideDocument(const QString& path)
{
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return false;
    BuilderPage(document, [](Sketch*) {
        SketchObject* a = BuilderPoint(kWideLeftEnd.x, kWideLeftEnd.y);
        SketchObject* b = BuilderPoint(kWideRightEnd.x, kWideRightEnd.y);
        BuilderMake(kBuilderRowSegment, {a, b});
    });
    const StatusCode status = DocFileSave(QFile::encodeName(path).constData(), document, false);
    FreeDocument(document);
    return status == kStatusOk;
}

inline void SaveScreen(QWidget* widget, const QString& name)
{
    QDir().mkpath("screens");
    widget->grab().save("screens/" + name + ".png");
}
