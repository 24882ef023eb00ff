#include "wyr_edit.h"

TwyrEdit::TwyrEdit(TRegistryLocation location, TRegistryAccessorFactory accessors, QWidget* parent)
    : QLineEdit(parent), Location(std::move(location)), Accessors(std::move(accessors)) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (RegString) RegString->Value = text.toStdString();
  });
}

TwyrEdit::~TwyrEdit() {
  RegString.reset();
}

void TwyrEdit::Loaded() {
  if (RegString) return;
  if (NamedAs.isEmpty()) NamedAs = objectName();
  RegString = std::make_unique<TRegistryString>(NamedAs.toStdString(), text().toStdString(),
                                                Location, Accessors);
  setText(QString::fromStdString(RegString->Value));
}
