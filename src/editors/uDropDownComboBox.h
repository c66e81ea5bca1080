#pragma once

#include <QComboBox>

/// A combo box that says when its list is about to open, so that the list can be
/// rebuilt from the files each time.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void DropDown();
};
