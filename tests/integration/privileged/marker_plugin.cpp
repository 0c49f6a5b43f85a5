#include <QFile>
#include <QGenericPlugin>

// A generic plugin that says it was loaded: whoever constructs it appends to the marker file.
class MarkerPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "marker_plugin.json")

 public:
  MarkerPlugin() { mark("constructed"); }
  QObject* create(const QString& /*key*/, const QString& /*parameters*/) override {
    mark("created");
    return nullptr;
  }

 private:
  static void mark(const char* what) {
    QFile marker(qEnvironmentVariable("ORVEX_MARKER_FILE"));
    if (marker.fileName().isEmpty() || !marker.open(QIODevice::Append)) return;
    marker.write(what);
    marker.write("\n");
  }
};

#include "marker_plugin.moc"
