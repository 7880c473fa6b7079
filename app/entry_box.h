#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>

#include "engine/entry_rules.h"

namespace dedurovaz {

// A text box of the panel or the manual table: named, placed, its text
// right-aligned and held to the boxes' length.
inline QLineEdit *entryBox(const char *name, QRect place, QWidget &parent)
{
    auto *box = new QLineEdit(&parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMaxLength(kBoxLength);
    return box;
}

} // namespace dedurovaz
