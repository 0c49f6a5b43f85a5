#pragma once

#include <QtQml/qqml.h>
#include <QAbstractItemModel>
#include <QAbstractListModel>

// qmllint finds a list model's bases only where the module describes them; Qt 6.4 ships no type
// description of Qt Core's item models.
namespace orvex::qml_item_models {

struct AbstractItemModel {
  Q_GADGET
  QML_FOREIGN(QAbstractItemModel)
  QML_ANONYMOUS
};

struct AbstractListModel {
  Q_GADGET
  QML_FOREIGN(QAbstractListModel)
  QML_ANONYMOUS
};

}  // namespace orvex::qml_item_models
