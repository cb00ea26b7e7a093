#pragma once

#include "platform/Shortcut.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTextEdit;
class QToolBar;
class QVariantAnimation;
class Sound;
class ShortcutRecorder;
class HotKeyService;
class TodoPreferences;
class TodoPreferencesHost;

// The preferences window: six tabs (General, Appearance, Behavior, Export, Sync, Controls) whose
// controls show the preferences and write each change at once through the preferences' setters.
// The panels are read again after every change (and whenever the preferences announce one);
// reading never fires a control's action.
class TodoPreferencesWindow : public QWidget
{
    Q_OBJECT
public:
    TodoPreferencesWindow(TodoPreferences *prefs, TodoPreferencesHost *host, QWidget *parent = nullptr);
    ~TodoPreferencesWindow() override;

    // The preferences shown: the ones given, else the program's.
    TodoPreferences *prefs() const;
    // Every panel from the preferences.
    void initializePanels();
    // The observer of the preferences' change announcement.
    // A change made elsewhere (a menu, a sync) shows in the open window.
    void receivePrefsChangeNotification();
    // Shows a tab ("tab_1" ... "tab_6"), resizing the window to the tab's size with its top edge
    // kept; the empty tab shows while the window resizes.
    void activateTab(const QString &identifier);
    QString currentTab() const { return m_selectedTab; }
    QString shownTab() const;

    // A chosen sound file (what the file dialog's answer does).
    void selectSoundFile(const QString &path);

    // ---- Controls, for tests
    QCheckBox *checkbox(const QString &name) const { return m_checkboxes.value(name); }
    QSlider *inactiveWindowOpacity() const { return m_inactiveWindowOpacity; }
    QSlider *translucentWindowOpacity() const { return m_translucentWindowOpacity; }
    QSlider *verticalSpacing() const { return m_verticalSpacing; }
    QComboBox *removeCompletedDelay() const { return m_removeCompletedDelay; }
    QComboBox *soundsBox() const { return m_soundsBox; }
    QPushButton *selectSound() const { return m_selectSound; }
    QComboBox *subtasksLevel() const { return m_subtasksLevel; }
    QComboBox *popupButtonBackgroundColor() const { return m_popupButtonBackgroundColor; }
    QWidget *backgroundColorsSelectionWrapper() const { return m_backgroundColorsSelectionWrapper; }
    QLabel *fontName() const { return m_fontName; }
    QLabel *syncFolderPath() const { return m_syncFolderPath; }
    QPushButton *changeSyncFolder() const { return m_changeSyncFolder; }
    QLineEdit *taskPrefix() const { return m_taskPrefix; }
    QLineEdit *taskSuffix() const { return m_taskSuffix; }
    QTextEdit *howItWillLookLike() const { return m_howItWillLookLike; }
    ShortcutRecorder *addTodoShortcutView() const { return m_addTodoShortcutView; }
    ShortcutRecorder *showHideListsShortcutView() const { return m_showHideListsShortcutView; }
    QRadioButton *returnAddsTodo() const { return m_returnAddsTodo; }
    QRadioButton *returnAddsNewLine() const { return m_returnAddsNewLine; }
    QToolBar *toolbar() const { return m_toolbar; }
    QPushButton *resetWarningsButton() const { return m_resetWarnings; }
    QLabel *backgroundColorsLabel() const { return m_backgroundColorsLabel; }
    // Beside each recorder: shown when its shortcut could not be registered.
    QLabel *addTodoShortcutStatus() const { return m_addTodoShortcutStatus; }
    QLabel *showHideListsShortcutStatus() const { return m_showHideListsShortcutStatus; }
    // The next or the previous tab (Ctrl+Tab, Ctrl+PageDown; Ctrl+Shift+Tab, Ctrl+PageUp).
    void activateNeighbourTab(int step);
    // The handler of both recorders.
    void shortcutRecorded(ShortcutRecorder *recorder, const std::optional<Shortcut> &shortcut);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildGeneral();
    QWidget *buildAppearance();
    QWidget *buildBehavior();
    QWidget *buildExport();
    QWidget *buildSync();
    QWidget *buildControls();
    QCheckBox *addCheckbox(const QString &name, const QString &text);
    void checkboxValueChanged(QCheckBox *box);
    void initializeGeneralPanel();
    void initializeAppearancePanel();
    void initializeBehaviorPanel();
    void initializeExportPanel();
    void initializeSyncPanel();
    void initializeControlsPanel();
    void updateBackgroundColorsView();
    void soundsBoxValueChanged();
    void playPreview(const QString &path);
    void stopPreview();
    void changed();
    // The window's frame (decorations included) is moved and sized to the rectangle.
    void setFrame(const QRect &frame);
    QRect availableArea() const;

    QPointer<TodoPreferences> m_prefs;
    QPointer<TodoPreferences> m_observed; // whose announcements refresh the panels
    QPointer<HotKeyService> m_observedHotKeys; // whose trigger changes refresh the shortcuts
    TodoPreferencesHost *m_host;
    bool m_refreshing = false;
    QString m_selectedTab;
    QToolBar *m_toolbar;
    QActionGroup *m_tabActions;
    QStackedWidget *m_tabs;
    QHash<QString, QWidget *> m_tabPages;
    QVariantAnimation *m_resize;
    QHash<QString, QCheckBox *> m_checkboxes;
    QSlider *m_inactiveWindowOpacity = nullptr;
    QSlider *m_translucentWindowOpacity = nullptr;
    QSlider *m_verticalSpacing = nullptr;
    QComboBox *m_popupButtonBackgroundColor = nullptr;
    QWidget *m_backgroundColorsSelectionWrapper = nullptr;
    QPushButton *m_colorWellBackground = nullptr;
    QLabel *m_backgroundColorsLabel = nullptr;
    QPushButton *m_resetWarnings = nullptr;
    QLabel *m_addTodoShortcutStatus = nullptr;
    QLabel *m_showHideListsShortcutStatus = nullptr;
    bool m_placed = false;
    QLabel *m_fontName = nullptr;
    QLabel *m_syncFolderPath = nullptr;
    QPushButton *m_changeSyncFolder = nullptr;
    QComboBox *m_removeCompletedDelay = nullptr;
    QComboBox *m_soundsBox = nullptr;
    QPushButton *m_selectSound = nullptr;
    QComboBox *m_subtasksLevel = nullptr;
    QLineEdit *m_taskPrefix = nullptr;
    QLineEdit *m_taskSuffix = nullptr;
    QTextEdit *m_howItWillLookLike = nullptr;
    ShortcutRecorder *m_addTodoShortcutView = nullptr;
    ShortcutRecorder *m_showHideListsShortcutView = nullptr;
    QRadioButton *m_returnAddsTodo = nullptr;
    QRadioButton *m_returnAddsNewLine = nullptr;
    std::shared_ptr<Sound> m_customSound;
};
