#pragma once

#include "FakeEditorHost.h"
#include "editors/uFrameHTMLEditor.h"
#include "platform/uScriptedPlatform.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

/// An HTML editor frame on the fake window, with the scripted platform and a temporary folder.
class THTMLFrameFixture : public ::testing::Test {
protected:
    TTestDir Dir;
    TFakeEditorHost Host;
    TScriptedPlatform Scripted;
    TScopedPlatform Scope{Scripted};
    TframeHTMLEditor Frame{Host};
};
