#pragma once
// The locale pieces of our texts (month abbreviations, time and decimal separators) taken
// from a Qt locale.
#include <QLocale>

#include "text_locale.h"

// Months without a trailing full stop (de_DE "Dez." gives "Dez", as Windows has it); the time
// separator is the first character after the hours in the short time format, quoted text
// skipped, or ":" when that character is no punctuation (fr_CA "HH 'h' mm").
TextLocale TextLocaleOf(const QLocale& locale);

// TextLocaleOf the system's locale.
TextLocale SystemTextLocale();
