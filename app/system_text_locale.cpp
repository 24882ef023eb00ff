#include "system_text_locale.h"

namespace {

// The character that follows the first run of hour letters outside quoted text; null when
// the format has none.
QChar CharacterAfterHours(const QString& format) {
  bool quoted = false;
  bool inHours = false;
  for (const QChar c : format) {
    if (c == u'\'') {
      // Quotes open and close literal text ('' inside it is a quote, which ends the hours too).
      quoted = !quoted;
      if (inHours) return {};
      continue;
    }
    if (quoted) continue;
    const bool hourLetter = c == u'h' || c == u'H';
    if (inHours && !hourLetter) return c;
    inHours = inHours || hourLetter;
  }
  return {};
}

}  // namespace

TextLocale TextLocaleOf(const QLocale& locale) {
  TextLocale text;
  for (int month = 1; month <= 12; ++month) {
    QString name = locale.monthName(month, QLocale::ShortFormat);
    if (name.endsWith(u'.')) name.chop(1);
    text.ShortMonthNames[static_cast<std::size_t>(month - 1)] = name.toStdString();
  }
  const QChar separator = CharacterAfterHours(locale.timeFormat(QLocale::ShortFormat));
  text.TimeSeparator = separator.isPunct() ? QString(separator).toStdString() : ":";
  text.DecimalSeparator = locale.decimalPoint().toStdString();
  return text;
}

TextLocale SystemTextLocale() {
  return TextLocaleOf(QLocale::system());
}
