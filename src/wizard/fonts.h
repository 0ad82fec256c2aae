#pragma once
#include <QFont>
#include <QStringList>

// The windows are laid out for the narrow 8-point "MS Sans Serif"; where it is missing, Liberation
// Sans (Arial's metrics) keeps the captions inside their controls better than a wider default.
inline void useWindowsFontMetrics() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                           QStringLiteral("DejaVu Sans")});
}
