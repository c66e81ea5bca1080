/*
 * Catches only exceptions derived from std::exception, shows their message and returns false;
 * other exceptions still propagate.
 */
#include "platform/uErrorBoundary.h"

#include "platform/uPlatform.h"

#include <exception>

bool RunReportingErrors(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        Platform().ShowMessage(QString::fromUtf8(error.what()));
    }
    return false;
}
