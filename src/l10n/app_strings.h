#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <span>
#include <string_view>

#include "l10n/app_language.h"

namespace orvex {

// One row of the string table. Texts are UTF-8; "{supportHandle}" stands for the configured
// support handle and is filled in when the table is built, so lookups never see it.
struct AppStringRow {
  std::string_view key;
  std::string_view en;
  std::string_view ru;
};

// The rows of the shipped table, in their display order (the same keys in both languages).
std::span<const AppStringRow> appStringRows();
// The client's own rows, which the built-in table adds after the shipped ones.
std::span<const AppStringRow> clientStringRows();

// The table as lookup maps, one per language. A row whose text for a language is empty is
// absent from that language's map (only hand-made tables have such rows).
class AppStringTable {
 public:
  AppStringTable(std::span<const AppStringRow> rows, const QString& supportHandle);

  // The shipped table with the build's support handle; built on first use.
  static const AppStringTable& builtIn();

  // The text of `key` in `language`'s own map, or nullptr.
  const QString* find(AppLanguage language, const QString& key) const;
  // The keys of `language`'s map, in table order.
  const QStringList& keys(AppLanguage language) const;

 private:
  struct Map {
    QHash<QString, QString> texts;
    QStringList keys;
  };
  const Map& _map(AppLanguage language) const { return language == AppLanguage::ru ? _ru : _en; }
  Map _en;
  Map _ru;
};

// The texts of one language. Cheap to make; every screen makes one per build.
class AppStrings {
 public:
  explicit AppStrings(AppLanguage language, const AppStringTable& table = AppStringTable::builtIn())
      : _language(language), _table(&table) {}

  AppLanguage language() const { return _language; }

  // Never fails: the language's text, else the English one, else the key itself.
  QString operator[](const QString& key) const;

  // The lookup of `key` with "{0}", "{1}"… replaced by `args`, in index order, each on the result
  // so far (an argument may bring in a later placeholder). Surplus arguments are ignored.
  QString format(const QString& key, const QVariantList& args) const;

  // The counted word of `baseKey` (".one", ".few" or ".many" by pluralSuffix).
  QString plural(qint64 count, const QString& baseKey) const;

 private:
  AppLanguage _language;
  const AppStringTable* _table;
};

// The plural suffix for `count`, one rule for both languages, on the absolute value:
// 11–14 (mod 100) ".many", 1 (mod 10) ".one", 2–4 (mod 10) ".few", otherwise ".many".
QString pluralSuffix(qint64 count);

// An argument's text for format: a text as it is, a whole number in plain digits.
QString formatArgument(const QVariant& value);

// The localised text of `key` in `language`, with the table's fallbacks, and "{0}", "{1}"…
// replaced by `args`.
QString appStringsText(AppLanguage language, const QString& key, const QVariantList& args = {});

}  // namespace orvex
