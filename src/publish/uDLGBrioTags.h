#pragma once

#include <QDialog>
#include <string>

class QDialogButtonBox;
class QLabel;
class TTagEditor;

/// The global tag editor: the user's tags in the settings file, shared by all projects
/// (list section GlobalBrioTags, each text in the name's _GlobalDefine section). Every
/// tag operation writes the settings file at once; closing writes nothing.
class TfrmDLGBrioTags : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGBrioTags(std::string configFile, QWidget* parent = nullptr);

    QLabel* Label3;
    QLabel* Label6;
    TTagEditor* Tags;
    QDialogButtonBox* ButtonPanel1;
};

/// Shows the global tag editor modally on configFile.
void ExecuteGlobalTagEditor(const std::string& configFile, QWidget* parent);
