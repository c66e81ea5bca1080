/*
 * Emits DropDown before the list opens, so handlers can refill it first.
 */
#include "editors/uDropDownComboBox.h"

void TDropDownComboBox::showPopup() {
    emit DropDown();
    QComboBox::showPopup();
}
