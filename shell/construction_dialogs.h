// The runners of the construction and value dialogs (Translate, Rotate,
// Dilate, Iterate, Plot Points, New Parameter, Add and Remove Table Data, the
// new tool's name) and what their classes share: a screen position of a
// class's own, controls that carry their ids, the row of push buttons.
#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <initializer_list>

#include "platform/qt/host_services.h"

class QDialog;
class QLabel;

// Fills their slots of gHostShell; once at start-up.
void RegisterConstructionDialogs();

// A remembered position kept by one dialog class (or a family of them).
struct DialogPositionSlot {
    QPoint point;
    bool valid = false;

    // Storing keeps point; fetching copies it out and answers whether one is kept.
    bool Remember(bool store, QPoint* at);
};

// Gives the control its numeric id; returns it.
template <typename W>
W* WithControlId(W* control, int32_t id)
{
    control->setProperty(kControlIdProperty, id);
    return control;
}

struct DialogButtonSpec {
    int32_t id;
    const char* text;
};
// A row of push buttons carrying their ids, right-aligned in the given
// order; the first is the default. OK accepts the dialog, Cancel rejects it.
QWidget* DialogButtonRow(QDialog* dialog, std::initializer_list<DialogButtonSpec> buttons);

// Keeps room in the layout for the longest text the label will show.
void ReserveLabelWidth(QLabel* label, const QString& longest);
