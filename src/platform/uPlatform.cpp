/*
 * An installed platform wins; otherwise the Qt one, made on first use.
 */
#include "platform/uPlatform.h"

#include "platform/uQtPlatform.h"

TPlatform& Platform() {
    static TQtPlatform qtPlatform;
    TPlatform* installed = InstalledService<TPlatform>();
    return installed ? *installed : qtPlatform;
}
