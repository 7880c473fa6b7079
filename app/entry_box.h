#pragma once

#include <QLineEdit>

#include "app/layout.h"
#include "engine/entry_rules.h"

namespace dedurovaz {

// A text box of the panel or the manual table: named, placed, its text
// right-aligned and held to the boxes' length.
inline QLineEdit *entryBox(const ControlPlace &place, QWidget &parent)
{
    auto *box = placed(new QLineEdit(&parent), place);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMaxLength(kBoxLength);
    return box;
}

} // namespace dedurovaz
