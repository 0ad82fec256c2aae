#pragma once
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Form2;
class TTurbine;

// The configuration wizard: turbine type and groups on page 1, counts on page 2.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    // The scheme window of the project this wizard describes; the wizard's title follows its.
    void setSchemeWindow(Form2* scheme);

    void RadioButton1Click();
    void RadioButton2Click();
    void btForwardClick();
    void btFinishClick();
    // Opens a project and goes straight to its built scheme; false (after a message) when the
    // file is not a project, and then nothing changes.
    bool openProject(const QString& path);
    // The last project asked for is open in another window, which came to the front.
    bool openedElsewhere() const { return m_openedElsewhere; }
    // The turbine as the pages describe it so far ("Вперед" makes it, "Готово" converts the counts
    // into it); null before the first "Вперед".
    const TTurbine* draftTurbine() const { return m_draft.get(); }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_openedElsewhere = false;
    struct GroupPage {
        QWidget* tab = nullptr;
        QLineEdit* count = nullptr;
        QLineEdit* front = nullptr;
        QLineEdit* back = nullptr;
        QLineEdit* end = nullptr;
    };

    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    GroupPage buildGroupPage(const QString& prefix);
    void checkBoxClick(int group, bool checked);
    // Converts one chamber count field into `target`; false when the count is refused.
    bool storeChamberCount(QLineEdit* field, std::int32_t& target, const QString& fieldTitle);
    void openProjectDialog();
    void showRecentProjects();

    Form2* m_scheme = nullptr;
    std::shared_ptr<TTurbine> m_draft;
    bool m_centred = false;
    QTabWidget* PageControl1;
    QTabWidget* PageControl2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QFrame* Panel1;
    std::array<QCheckBox*, 3> m_checkBoxes{};
    std::array<QComboBox*, 3> m_types{};
    QPushButton* btForward;
    QPushButton* btFinish;
    QPushButton* btBack; // page 2 back to the choice of groups
    std::array<GroupPage, 3> m_pages{};
    QListWidget* m_recent = nullptr;
};
