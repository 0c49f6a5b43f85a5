#include "l10n/app_strings.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "build_config.h"

namespace orvex {

namespace {

// Constant-initialised, so the table is sound even when first used during static initialisation.
constexpr QLatin1String kSupportHandleToken("{supportHandle}");

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

AppStringTable::AppStringTable(std::span<const AppStringRow> rows, const QString& supportHandle) {
  _en.texts.reserve(qsizetype(rows.size()));
  _ru.texts.reserve(qsizetype(rows.size()));
  const auto add = [&supportHandle](Map& map, const QString& key, std::string_view text) {
    // The first row with a key wins. Key list and map grow together, so the list gives the map's
    // keys in row order, which a QHash does not keep.
    if (text.empty() || map.texts.contains(key)) return;
    QString value = fromUtf8(text);
    value.replace(kSupportHandleToken, supportHandle);
    map.texts.insert(key, value);
    map.keys.append(key);
  };
  for (const AppStringRow& row : rows) {
    const QString key = fromUtf8(row.key);
    add(_en, key, row.en);
    add(_ru, key, row.ru);
  }
}

const AppStringTable& AppStringTable::builtIn() {
  static const AppStringTable table = [] {
    std::vector<AppStringRow> rows(appStringRows().begin(), appStringRows().end());
    rows.insert(rows.end(), clientStringRows().begin(), clientStringRows().end());
    // The constructor copies the texts into QStrings, so the joined vector can go when the lambda
    // returns.
    return AppStringTable(rows, fromUtf8(build::kSupportHandle));
  }();
  return table;
}

const QString* AppStringTable::find(AppLanguage language, const QString& key) const {
  const Map& map = _map(language);
  const auto it = map.texts.constFind(key);
  // The pointer leads into the map itself and is good only as long as the table lives.
  return it == map.texts.cend() ? nullptr : &it.value();
}

const QStringList& AppStringTable::keys(AppLanguage language) const {
  return _map(language).keys;
}

QString AppStrings::operator[](const QString& key) const {
  if (const QString* text = _table->find(_language, key)) return *text;
  if (const QString* text = _table->find(AppLanguage::en, key)) return *text;
  return key;
}

QString AppStrings::format(const QString& key, const QVariantList& args) const {
  QString result = (*this)[key];
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString placeholder = QLatin1Char('{') + QString::number(i) + QLatin1Char('}');
    // An argument without a placeholder is never formatted. With "{0} of {1}", the arguments "{1}"
    // and 5 give "{1} of {1}" and then "5 of 5".
    if (result.contains(placeholder)) result.replace(placeholder, formatArgument(args.at(i)));
  }
  return result;
}

QString AppStrings::plural(qint64 count, const QString& baseKey) const {
  return (*this)[baseKey + pluralSuffix(count)];
}

QString pluralSuffix(qint64 count) {
  // The remainder keeps the sign of the count; its absolute value is that of |count| mod 100,
  // and taking it there avoids overflowing on the most negative count.
  const int n100 = std::abs(int(count % 100));
  const int n10 = n100 % 10;
  // Must come before the last-digit tests, or 11 would get ".one" and 112 ".few". 21 passes by and
  // gets ".one".
  if (n100 >= 11 && n100 <= 14) return QStringLiteral(".many");
  if (n10 == 1) return QStringLiteral(".one");
  if (n10 >= 2 && n10 <= 4) return QStringLiteral(".few");
  return QStringLiteral(".many");
}

QString formatArgument(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      // Numbers from QML arrive as doubles: a whole one reads as plain digits, like an integer.
      const double number = value.toDouble();
      if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
      return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default: return value.toString();
  }
}

QString appStringsText(AppLanguage language, const QString& key, const QVariantList& args) {
  return AppStrings(language).format(key, args);
}

}  // namespace orvex
