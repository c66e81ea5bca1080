#include "platform/uPlatform.h"

#include "platform/uQtPlatform.h"

namespace {

TPlatform*& CurrentPlatform() {
    static TPlatform* current = nullptr;
    return current;
}

} // namespace

TPlatform& Platform() {
    static TQtPlatform qtPlatform;
    TPlatform* current = CurrentPlatform();
    return current ? *current : qtPlatform;
}

TScopedPlatform::TScopedPlatform(TPlatform& platform) : FPrevious(CurrentPlatform()) {
    CurrentPlatform() = &platform;
}

TScopedPlatform::~TScopedPlatform() {
    CurrentPlatform() = FPrevious;
}
