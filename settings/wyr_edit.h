#pragma once
// TwyrEdit: a single-line edit whose text is a registry-backed string. When the window has
// finished loading (Loaded), the stored text replaces the design text; every change of the
// text is copied into the variable; destroying the edit saves it. NamedAs names the value
// (the edit's objectName when empty).
#include <QLineEdit>
#include <memory>

#include "registry_variables.h"

class TwyrEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString NamedAs MEMBER NamedAs)

 public:
  TwyrEdit(TRegistryLocation location, TRegistryAccessorFactory accessors,
           QWidget* parent = nullptr);
  ~TwyrEdit() override;

  // Call once all of the window's controls exist and carry their design settings.
  void Loaded();

  QString NamedAs;
  std::unique_ptr<TRegistryString> RegString;

 private:
  TRegistryLocation Location;
  TRegistryAccessorFactory Accessors;
};
