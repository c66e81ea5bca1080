/*
 * Builds the About dialog: a header with icon and title, a tree of nodes on the left, a stack of
 * pages on the right and an OK button. The constructor runs CreateControls, which builds every
 * widget, and then FormCreate, which fills the version and machine details and shows the first
 * page. The dialog filters events for the tree's viewport and for every label made by
 * NewLinkLabel. eventFilter turns a click on the tree into a page change, and hover and click on a
 * label into a style change or opening its address. The destructor removes those filters again.
 */
#include "dialogs/uDLGAbout.h"

#include "dialogs/core/VersionInfo.h"
#include "platform/uPlatform.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The title's colour; kNavy colours the page captions and the notice.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kNavy(0x00, 0x00, 0x80);

// The size is set in pixels rather than points, so text keeps the same size in the fixed-size
// dialog whatever the screen's dots-per-inch.
QFont PixelFont(const QString& family, int pixels, bool bold = false, bool italic = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Labels paint their text in the WindowText role, so changing that entry of the widget's own
// palette recolours only this widget.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A read-only, frameless text box for the longer texts, which can scroll when they do not fit.
QPlainTextEdit* NewMemo(const QString& text, const QFont& font, QWidget* parent) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(font);
    return memo;
}

const char* const kIntroduction =
    "Quorvel is an editor for small web sites. It keeps a site as a project: one file that "
    "lists the site's pages, style sheets, scripts and pictures, sorted by kind in a tree, "
    "together with the site's description, its options and the two folders it works between, "
    "the Source Root where you edit and the Destination Root where the finished site goes.\n\n"
    "Pages open in tabs with syntax colouring, toolbars that insert the common HTML elements "
    "and a Preview page that shows the page as it will be published. Scripts have their own "
    "editor, pictures their own viewer, which also writes the img element for a picture with "
    "its size and a path relative to the page.\n\n"
    "Text you use again and again need not be typed again: custom tags wrap a selection in "
    "an opening and a closing text of your own, snippets insert saved pieces of text, and "
    "templates start new pages from pages you saved before.\n\n"
    "Brio tags are placeholders written #NAME#. Some are built in (the project's name, its "
    "author, today's date and more), others belong to the project or to you. They stay in "
    "your sources as they are and are replaced by their text only when the site is "
    "published, so a footer or a menu changed in one place changes on every page.";

const char* const kNotice = "Quorvel comes with no warranty of any kind.";

// Caption is the label's text, and Address becomes its tooltip, which the click handler reads back
// to open. Thanks is the text beside the label on the thanks page; the links page shows none, so
// those entries leave it empty.
struct TLink {
    const char* Caption;
    const char* Address;
    const char* Thanks;
};

const TLink kThanks[] = {
    {"Qt", "https://www.qt.io/",
     "The Qt framework draws every window of Quorvel and gives it its files, texts and dates."},
    {"QScintilla", "https://www.riverbankcomputing.com/software/qscintilla/",
     "QScintilla is the source editor with the colouring of HTML, style sheets and scripts."},
    {"libelf", "https://sourceware.org/elfutils/",
     "The elfutils library libelf reads the version block out of the program's file."},
    {"GoogleTest", "https://google.github.io/googletest/",
     "GoogleTest runs the tests that keep Quorvel working as it should."},
    {"Breeze icons", "https://invent.kde.org/frameworks/breeze-icons",
     "KDE's Breeze icon theme gives Quorvel the pictures of its buttons."},
};

const TLink kLinks[] = {
    {"The Qt framework", "https://www.qt.io/", ""},
    {"QScintilla", "https://www.riverbankcomputing.com/software/qscintilla/", ""},
    {"elfutils and libelf", "https://sourceware.org/elfutils/", ""},
};

const char* const kLinksIntroduction =
    "Quorvel is built on the work of others. These are the home pages of the libraries it is "
    "made with; a click opens one in your web browser.";

// The order matters: FormCreate fills row 0 with the version, rows 1 to 4 with the four version
// strings and rows 5 to 9 with the five machine values. A row added here needs a matching change
// there.
const char* const kDetailRows[] = {
    "Version",          "Product Version", "Description",       "Comments",         "Copyright",
    "Current Username", "Computer Name",   "Windows Directory", "System Directory", "Temp Directory"};

} // namespace

// The themed icon under the desktop name, falling back to the icon in the resources when the theme
// has none.
QIcon QuorvelIcon() {
    return QIcon::fromTheme(QStringLiteral("org.quorvel.Quorvel"),
                            QIcon(QStringLiteral(":/quorvel/org.quorvel.Quorvel.svg")));
}

// With no executable given, the details come from the running program's own file.
TfrmDLGAbout::TfrmDLGAbout(QWidget* owner, const QString& executable) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDLGAbout"));
    CreateControls();
    FormCreate(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable);
}

// The children outlive this part of the dialog: they must not call back into it while they go.
TfrmDLGAbout::~TfrmDLGAbout() {
    tvAbout->viewport()->removeEventFilter(this);
    for (QLabel* label : LinkLabels)
        label->removeEventFilter(this);
}

void TfrmDLGAbout::CreateControls() {
    // CustomizeWindowHint turns off the default title-bar buttons, so only the title and the close
    // button remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QuorvelIcon());
    setFixedSize(658, 413);

    auto* header = new QWidget(this);
    header->setFixedHeight(48);
    imgIcon = new QLabel(header);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedSize(48, 48);
    imgIcon->setPixmap(QuorvelIcon().pixmap(48, 48));
    stTitle = new QLabel(QStringLiteral("About Quorvel"), header);
    stTitle->setObjectName(QStringLiteral("stTitle"));
    stTitle->setAlignment(Qt::AlignCenter);
    stTitle->setFont(PixelFont(QStringLiteral("Times New Roman"), 35, true));
    SetTextColour(stTitle, kSkyBlue);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(imgIcon);
    headerLayout->addWidget(stTitle, 1);

    // The order fixes the indices used below: 0 for About, 2 for the details, 4 for the thanks and
    // 5 for the links. The nodes use at(), which requires the index to exist; the pages use
    // value(), which returns an empty icon instead.
    const char* const icons[] = {"help-about",          "dialog-information", "computer",
                                 "document-properties", "emblem-favorite",    "internet-web-browser"};
    for (const char* name : icons)
        ilAbout_32px << QIcon::fromTheme(QString::fromLatin1(name));

    tvAbout = new QTreeWidget(this);
    tvAbout->setObjectName(QStringLiteral("tvAbout"));
    tvAbout->setFixedWidth(168);
    tvAbout->setFrameShape(QFrame::NoFrame);
    tvAbout->setHeaderHidden(true);
    tvAbout->setRootIsDecorated(false);
    tvAbout->setIconSize(QSize(32, 32));
    tvAbout->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvAbout->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvAbout->setAllColumnsShowFocus(true);
    tvAbout->setMouseTracking(true); // hot tracking
    tvAbout->viewport()->setCursor(Qt::PointingHandCursor);
    // Mouse events in a tree arrive at its viewport, not at the tree itself, so the filter goes
    // there.
    tvAbout->viewport()->installEventFilter(this);

    nbAbout = new QStackedWidget(this);
    nbAbout->setObjectName(QStringLiteral("nbAbout"));
    // The order of addWidget sets the page indices: 0 about, 1 details, 2 thanks, 3 version, 4
    // links. The Page values in nodes refer to them.
    nbAbout->addWidget(CreateAboutPage());
    nbAbout->addWidget(CreateAppDetailsPage());
    nbAbout->addWidget(CreateThanksPage());
    // Page 3 is selected by no node; it holds the plain version field.
    auto* pgVersion = new QWidget;
    txtCurrentVersion = new QLineEdit(pgVersion);
    txtCurrentVersion->setObjectName(QStringLiteral("txtCurrentVersion"));
    txtCurrentVersion->setReadOnly(true);
    nbAbout->addWidget(pgVersion);
    nbAbout->addWidget(CreateLinksPage());

    struct TNode {
        const char* Caption;
        int Page;
        int Image;
    };
    // Page is an index into nbAbout and Image an index into ilAbout_32px.
    const TNode nodes[] = {
        {"About", 0, 0}, {"Application Details", 1, 2}, {"With Thanks", 2, 4}, {"Links", 4, 5}};
    for (const TNode& node : nodes) {
        auto* item = new QTreeWidgetItem(tvAbout, {QString::fromLatin1(node.Caption)});
        item->setIcon(0, ilAbout_32px.at(node.Image));
        item->setToolTip(0, item->text(0));
        // tvAboutClick reads the page back from this role.
        item->setData(0, PageRole, node.Page);
        // A width of 0 leaves the width to the view; the height matches the 32-pixel icons.
        item->setSizeHint(0, QSize(0, 32));
    }

    ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));
    connect(ButtonPanel1, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(tvAbout);
    body->addWidget(nbAbout, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(header);
    layout->addLayout(body, 1);
    layout->addWidget(ButtonPanel1);
}

// Returns the page and, through layout, its vertical layout, which already holds the icon and
// caption strip first, so the caller appends its content below.
QWidget* TfrmDLGAbout::NewPage(const char* name, const QIcon& icon, const QString& title,
                               QVBoxLayout*& layout) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* picture = new QLabel(page);
    picture->setFixedSize(32, 32);
    picture->setPixmap(icon.pixmap(32, 32));
    // The leading spaces keep the caption clear of the icon.
    auto* caption = new QLabel(QStringLiteral("   ") + title, page);
    caption->setFont(PixelFont(QStringLiteral("Times New Roman"), 21, true));
    SetTextColour(caption, kNavy);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(picture);
    strip->addWidget(caption, 1);
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->addLayout(strip);
    return page;
}

QWidget* TfrmDLGAbout::CreateAboutPage() {
    QVBoxLayout* layout = nullptr;
    pgAbout = NewPage("pgAbout", ilAbout_32px.value(0), QStringLiteral("About Quorvel"), layout);
    memAbout = NewMemo(QString::fromUtf8(kIntroduction),
                       PixelFont(QStringLiteral("Times New Roman"), 13, false, true), pgAbout);
    memAbout->setObjectName(QStringLiteral("memAbout"));
    lblNotice = new QLabel(QString::fromUtf8(kNotice), pgAbout);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setAlignment(Qt::AlignCenter);
    lblNotice->setFont(PixelFont(QStringLiteral("Courier New"), 11, false, true));
    SetTextColour(lblNotice, kNavy);
    layout->addWidget(memAbout, 1);
    layout->addWidget(lblNotice);
    return pgAbout;
}

QWidget* TfrmDLGAbout::CreateAppDetailsPage() {
    QVBoxLayout* layout = nullptr;
    pgAppDetails =
        NewPage("pgAppDetails", ilAbout_32px.value(2), QStringLiteral("Application Details"), layout);
    // The row count comes from kDetailRows, and every cell gets an item below. This means
    // FormCreate's item(row, 1) is never null.
    vlApp = new QTableWidget(static_cast<int>(std::size(kDetailRows)), 2, pgAppDetails);
    vlApp->setObjectName(QStringLiteral("vlApp"));
    vlApp->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    vlApp->horizontalHeader()->setFont(PixelFont(QStringLiteral("Courier New"), 13, true));
    vlApp->verticalHeader()->hide();
    vlApp->verticalHeader()->setDefaultSectionSize(20);
    vlApp->setColumnWidth(0, 128);
    vlApp->setColumnWidth(1, 362);
    vlApp->setFont(PixelFont(QStringLiteral("Courier New"), 11));
    vlApp->setFrameShape(QFrame::NoFrame);
    vlApp->setSelectionBehavior(QAbstractItemView::SelectRows);
    vlApp->setSelectionMode(QAbstractItemView::SingleSelection);
    vlApp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < vlApp->rowCount(); ++row) {
        vlApp->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(kDetailRows[row])));
        vlApp->setItem(row, 1, new QTableWidgetItem);
    }
    layout->addWidget(vlApp, 1);
    return pgAppDetails;
}

QWidget* TfrmDLGAbout::CreateThanksPage() {
    QVBoxLayout* layout = nullptr;
    pgThanks = NewPage("pgThanks", ilAbout_32px.value(4), QStringLiteral("With Thanks To..."), layout);
    auto* scroll = new QScrollArea(pgThanks);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    // Each row puts a link label on the left and its text on the right at a fixed 50 pixels. The
    // scroll area takes over once the rows outgrow the page.
    for (const TLink& thanks : kThanks) {
        auto* row = new QWidget(rows);
        row->setFixedHeight(50);
        QLabel* label =
            NewLinkLabel(QString::fromUtf8(thanks.Caption), QString::fromUtf8(thanks.Address), row);
        label->setFixedWidth(130);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPlainTextEdit* memo = NewMemo(QString::fromUtf8(thanks.Thanks), font(), row);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(label);
        rowLayout->addWidget(memo, 1);
        rowsLayout->addWidget(row);
    }
    // The stretch keeps the rows packed at the top when they are fewer than the page can hold.
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    return pgThanks;
}

QWidget* TfrmDLGAbout::CreateLinksPage() {
    QVBoxLayout* layout = nullptr;
    pgLinks = NewPage("pgLinks", ilAbout_32px.value(5), QStringLiteral("Links"), layout);
    QFont italic = font();
    italic.setItalic(true);
    // The introduction takes all spare height, so the link labels sit at the bottom above the
    // stretch.
    layout->addWidget(NewMemo(QString::fromUtf8(kLinksIntroduction), italic, pgLinks), 1);
    for (const TLink& link : kLinks) {
        QLabel* label =
            NewLinkLabel(QString::fromUtf8(link.Caption), QString::fromUtf8(link.Address), pgLinks);
        QFont large = label->font();
        large.setPixelSize(19);
        label->setFont(large);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return pgLinks;
}

// The address is kept only in the tooltip, which lblHLGoogleClick reads. The filter and the
// LinkLabels entry are both needed: eventFilter acts only on labels listed there, and the
// destructor removes the filter from each of them.
QLabel* TfrmDLGAbout::NewLinkLabel(const QString& caption, const QString& address, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setToolTip(address);
    label->setCursor(Qt::PointingHandCursor);
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    SetTextColour(label, Qt::blue);
    label->installEventFilter(this);
    LinkLabels << label;
    return label;
}

// The version info lives only for the inner block; the strings it gives are copied into the
// widgets.
void TfrmDLGAbout::FormCreate(const QString& executable) {
    {
        const TVersionInfo info(executable.toStdString());
        const QString version = Q(info.GetVersionText());
        vlApp->item(0, 1)->setText(version);
        txtCurrentVersion->setText(version);
        setWindowTitle(QStringLiteral("About Quorvel Version ") + version);
        // names[i] fills row 1 + i. GetString uses translation 0, so an executable with no
        // translations leaves these four rows empty.
        const char* const names[] = {"ProductVersion", "FileDescription", "Comments", "LegalCopyright"};
        for (int i = 0; i < 4; ++i)
            vlApp->item(1 + i, 1)->setText(Q(info.GetString(names[i])));
    }
    // These fill rows 5 to 9 in the order of kDetailRows.
    const std::string machine[] = {GetCurrentUser(), GetMachineName(), GetWindowsDir(), GetSystemDir(),
                                   GetTempDir()};
    for (int i = 0; i < 5; ++i)
        vlApp->item(5 + i, 1)->setText(Q(machine[i]));

    tvAbout->setCurrentItem(tvAbout->topLevelItem(0));
    // Selecting the item in code does not pass through the viewport filter, so the page is
    // switched here directly and starts on About.
    tvAboutClick();
}

// A release with nothing selected leaves the current page as it is.
void TfrmDLGAbout::tvAboutClick() {
    const QList<QTreeWidgetItem*> selected = tvAbout->selectedItems();
    if (!selected.isEmpty())
        nbAbout->setCurrentIndex(selected.first()->data(0, PageRole).toInt());
}

// The address is the tooltip that NewLinkLabel set.
void TfrmDLGAbout::lblHLGoogleClick(QLabel* label) {
    Platform().OpenUrl(QUrl(label->toolTip()));
}

// Hovering shows the label bold and italic; lblHLGoogleMouseLeave clears both again, so a label
// styled that way beforehand would lose it.
void TfrmDLGAbout::lblHLGoogleMouseEnter(QLabel* label) {
    QFont style = label->font();
    style.setBold(true);
    style.setItalic(true);
    label->setFont(style);
}

void TfrmDLGAbout::lblHLGoogleMouseLeave(QLabel* label) {
    QFont style = label->font();
    style.setBold(false);
    style.setItalic(false);
    label->setFont(style);
}

bool TfrmDLGAbout::eventFilter(QObject* watched, QEvent* event) {
    // By the release, the view has already applied the press to its selection, so tvAboutClick
    // sees the item just clicked. Returning false lets the tree handle the event as usual.
    if (watched == tvAbout->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            tvAboutClick();
        return false;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    // Objects that are neither the viewport nor a listed link label go to the base class.
    if (!label || !LinkLabels.contains(label))
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        lblHLGoogleMouseEnter(label);
        break;
    case QEvent::Leave:
        lblHLGoogleMouseLeave(label);
        break;
    case QEvent::MouseButtonRelease:
        // Only the left button opens the address; other buttons just pass through.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            lblHLGoogleClick(label);
        break;
    default:
        break;
    }
    // False lets the label process the event as well.
    return false;
}
