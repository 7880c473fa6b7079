#include "app/panel_fonts.h"

namespace dedurovaz {

namespace {

QFont sansSerif(int pixels, QFont::Weight weight)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont windowFont() { return sansSerif(16, QFont::Bold); }

QFont entryLabelFont() { return sansSerif(15, QFont::Bold); }

QFont captionFont() { return sansSerif(13, QFont::Bold); }

QFont narrowButtonFont()
{
    QFont font = sansSerif(12, QFont::Normal);
    // A condensed face where one is installed, otherwise the plain face
    // drawn narrower.
    font.setStretch(QFont::SemiCondensed);
    return font;
}

QFont tableFont() { return sansSerif(12, QFont::Bold); }

QFont rowLabelFont() { return sansSerif(12, QFont::Normal); }

} // namespace dedurovaz
