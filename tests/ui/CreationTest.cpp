// Creating and destroying forms: what CreateForm does in which order, errors in a creation
// handler and in a constructor, the error box's text and caption, and exit processing.

#include "UiTestSupport.h"

#include "ui/Exceptions.h"

#include <gmock/gmock.h>

#include <exception>
#include <stdexcept>

namespace uitest {
namespace {

using ::testing::ElementsAre;

// ---- A form that records its own creation ---------------------------------------------------

class ProbeForm;
ProbeForm* gProbe = nullptr; // the process-wide reference CreateForm fills

struct ProbeScript {
    std::function<void()> ThrowInConstructor; // after the timer is armed
    std::function<void()> ThrowInOnCreate;    // after "OnCreate begins"
    std::vector<std::string> Steps;
    int OrphanTicks = 0; // ticks of a form whose constructor failed
};
ProbeScript gScript;

class ProbeForm : public ui::TForm {
public:
    explicit ProbeForm(ui::TApplication& app) : ui::TForm(app, "ProbeForm") {
        Step("constructor", app);
        Caption = "Probe";
        Timer1.SetInterval(5);
        Timer1.SetOnTimer([this](ui::TObject*) {
            ++Ticks;
            ++gScript.OrphanTicks;
        });
        OnCreate = [this, &app](ui::TObject*) {
            Step("OnCreate begins", app);
            if (gScript.ThrowInOnCreate) {
                gScript.ThrowInOnCreate();
            }
            Step("OnCreate ends", app);
        };
        if (gScript.ThrowInConstructor) {
            gScript.ThrowInConstructor();
        }
        Step("constructor ends", app);
    }
    ui::TTimer Timer1{Application(), "Timer1"};
    int Ticks = 0;

private:
    void Step(const std::string& what, ui::TApplication& app) {
        // Where the reference points, whether there is a main window and a native one yet.
        gScript.Steps.push_back(what + (gProbe == this ? " ref=this" : " ref=other") +
                                (app.MainForm() == nullptr ? " main=none" : " main=set") +
                                (HandleAllocated() ? " handle" : ""));
    }
};

class Creation : public UiTest {
protected:
    void SetUp() override {
        gProbe = nullptr;
        gScript = ProbeScript{};
    }
};

TEST_F(Creation, ReferenceHoldsTheInstanceBeforeItsConstructorAndOnCreateRunsLast) {
    app.CreateForm(gProbe);
    ASSERT_NE(gProbe, nullptr);
    EXPECT_THAT(gScript.Steps,
                ElementsAre("constructor ref=this main=none", "constructor ends ref=this main=none",
                            "OnCreate begins ref=this main=none",
                            "OnCreate ends ref=this main=none"));
    // The first form becomes the main window and gets its native window, hidden.
    EXPECT_EQ(app.MainForm(), gProbe);
    EXPECT_TRUE(gProbe->HandleAllocated());
    ASSERT_EQ(backend.Windows().size(), 1u);
    EXPECT_EQ(backend.Windows()[0].Form, gProbe);
    EXPECT_FALSE(backend.Windows()[0].Visible);
    EXPECT_EQ(backend.Windows()[0].Shows, 0);

    // A second one is neither the main window nor given a native window.
    ProbeForm* first = gProbe;
    gScript.Steps.clear();
    app.CreateForm(gProbe);
    EXPECT_NE(gProbe, first);
    EXPECT_THAT(gScript.Steps,
                ElementsAre("constructor ref=this main=set", "constructor ends ref=this main=set",
                            "OnCreate begins ref=this main=set",
                            "OnCreate ends ref=this main=set"));
    EXPECT_EQ(app.MainForm(), first);
    EXPECT_FALSE(gProbe->HandleAllocated());
    EXPECT_EQ(backend.Windows().size(), 1u);
}

TEST_F(Creation, FormCreatedAndStoredByTheCallerIsNotTheMainWindow) {
    ProbeForm* own = app.NewForm<ProbeForm>();
    EXPECT_THAT(gScript.Steps, ElementsAre("constructor ref=other main=none",
                                           "constructor ends ref=other main=none",
                                           "OnCreate begins ref=other main=none",
                                           "OnCreate ends ref=other main=none"));
    EXPECT_EQ(app.MainForm(), nullptr);
    EXPECT_FALSE(own->HandleAllocated());
    app.CreateForm(gProbe);
    EXPECT_EQ(app.MainForm(), gProbe);
}

struct OnCreateErrorCase {
    const char* Name;
    friend void PrintTo(const OnCreateErrorCase& c, std::ostream* os) { *os << c.Name; }
    std::function<void()> Throw;
    std::optional<std::string> BoxText; // empty: nothing is shown
};

class OnCreateError : public Creation, public ::testing::WithParamInterface<OnCreateErrorCase> {};

TEST_P(OnCreateError, IsReportedAndCreationGoesOn) {
    const OnCreateErrorCase& c = GetParam();
    gScript.ThrowInOnCreate = c.Throw;
    ASSERT_NO_THROW(app.CreateForm(gProbe));

    // The rest of the handler is skipped; the form exists and is the main window.
    EXPECT_THAT(gScript.Steps,
                ElementsAre("constructor ref=this main=none", "constructor ends ref=this main=none",
                            "OnCreate begins ref=this main=none"));
    ASSERT_NE(gProbe, nullptr);
    EXPECT_EQ(app.MainForm(), gProbe);
    EXPECT_EQ(app.FormCount(), 1u);
    if (!c.BoxText) {
        EXPECT_TRUE(backend.Notices.empty());
        EXPECT_EQ(NowMs(), 0);
        return;
    }
    ASSERT_EQ(backend.Notices.size(), 1u);
    const HeadlessBackend::Notice& box = backend.Notices[0];
    EXPECT_EQ(box.Text, *c.BoxText);
    EXPECT_EQ(box.Caption, "pluie");
    EXPECT_EQ(box.Icon, ui::MessageIcon::Stop);
    // The box waited for OK inside the creation, and the form's timer ticked under it.
    EXPECT_EQ(box.Answered, box.Opened + backend.NoticeAnswerDelay);
    EXPECT_EQ(NowMs(), ToMs(backend.NoticeAnswerDelay));
    EXPECT_GT(gProbe->Ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, OnCreateError,
    ::testing::Values(
        OnCreateErrorCase{"LibraryError", [] { throw ui::Exception("Le fichier est illisible"); },
                          "Le fichier est illisible."},
        OnCreateErrorCase{"DerivedLibraryError",
                          [] {
                              throw ui::EVariantTypeCastError(
                                  "Impossible de convertir le variant de type (String) en type "
                                  "(Integer)");
                          },
                          "Impossible de convertir le variant de type (String) en type "
                          "(Integer)"},
        OnCreateErrorCase{"SilentError", [] { throw ui::EAbort("silencieux"); }, std::nullopt}),
    [](const ::testing::TestParamInfo<OnCreateErrorCase>& param) {
        return std::string(param.param.Name);
    });

struct ConstructorErrorCase {
    const char* Name;
    friend void PrintTo(const ConstructorErrorCase& c, std::ostream* os) { *os << c.Name; }
    bool RefuseTimers; // else the constructor throws after arming its timer
    std::string Message;
};

class ConstructorError : public Creation,
                         public ::testing::WithParamInterface<ConstructorErrorCase> {};

TEST_P(ConstructorError, ClearsTheReferenceAndPassesTheErrorOn) {
    const ConstructorErrorCase& c = GetParam();
    backend.RefuseTimers = c.RefuseTimers;
    if (!c.RefuseTimers) {
        gScript.ThrowInConstructor = [] { throw ui::Exception("Description illisible"); };
    }
    try {
        app.CreateForm(gProbe);
        ADD_FAILURE() << "no error";
    } catch (const ui::Exception& e) {
        EXPECT_EQ(e.Message(), c.Message);
        EXPECT_EQ(c.RefuseTimers, dynamic_cast<const ui::EOutOfResources*>(&e) != nullptr);
    }
    // The reference held the instance while the constructor ran, and nothing afterwards.
    ASSERT_FALSE(gScript.Steps.empty());
    EXPECT_EQ(gScript.Steps[0], "constructor ref=this main=none");
    EXPECT_EQ(gProbe, nullptr);
    EXPECT_EQ(app.MainForm(), nullptr);
    EXPECT_EQ(app.FormCount(), 0u);
    EXPECT_TRUE(backend.Notices.empty()) << "the caller reports it";
    EXPECT_TRUE(backend.Windows().empty());

    // The failed form's timer is gone with it; a later form is created normally.
    backend.RefuseTimers = false;
    gScript.ThrowInConstructor = nullptr;
    RunUntil(Ms(50));
    EXPECT_EQ(gScript.OrphanTicks, 0);
    app.CreateForm(gProbe);
    EXPECT_EQ(app.MainForm(), gProbe);
}

INSTANTIATE_TEST_SUITE_P(Errors, ConstructorError,
                         ::testing::Values(ConstructorErrorCase{"LibraryError", false,
                                                                "Description illisible"},
                                           ConstructorErrorCase{"TimerRefused", true,
                                                                "Pas assez de timers disponibles"}),
                         [](const ::testing::TestParamInfo<ConstructorErrorCase>& param) {
                             return std::string(param.param.Name);
                         });

// ---- The error box and the title -----------------------------------------------------------

struct BoxTextCase {
    std::string Message;
    std::string Shown;
};

TEST_F(Creation, ErrorBoxTextGetsAFullStopAfterACharacterAboveIt) {
    const BoxTextCase cases[] = {
        {"abc", "abc."},
        {"fin.", "fin."},
        {"oh!", "oh!"},
        {"quoi?", "quoi?."},
        {")", ")"},
        {"", ""},
        {"é", "é."},
        {"2", "2."},
        {"a/", "a/."},
        {"a-", "a-"},
        {"a,", "a,"},
        {"vide!..", "vide!.."},
        {"(Integer)", "(Integer)"},
    };
    for (const BoxTextCase& c : cases) {
        backend.Notices.clear();
        app.HandleException(std::make_exception_ptr(ui::Exception(c.Message)));
        ASSERT_EQ(backend.Notices.size(), 1u) << c.Message;
        EXPECT_EQ(backend.Notices[0].Text, c.Shown) << c.Message;
        EXPECT_EQ(backend.Notices[0].Caption, "pluie");
        EXPECT_EQ(backend.Notices[0].Icon, ui::MessageIcon::Stop);
    }
    backend.Notices.clear();
    app.HandleException(std::make_exception_ptr(ui::EAbort("abc")));
    EXPECT_TRUE(backend.Notices.empty()) << "a silent error shows nothing";
}

// A program's start and loop run through RunShowingErrors: what leaves them is shown once,
// and the exit code is 0 whatever happened.
struct GuardedRunCase {
    const char* Name;
    std::function<void()> Body;
    std::vector<std::string> Boxes;
};

TEST_F(Creation, RunShowingErrorsShowsWhatLeavesTheRunAndReturnsZero) {
    const GuardedRunCase cases[] = {
        {"a run that ends normally", [] {}, {}},
        {"a library error", [] { throw ui::Exception("abc"); }, {"abc."}},
        {"a library error of a derived kind",
         [] { throw ui::EReadError("mauvais"); },
         {"mauvais."}},
        {"any other error", [] { throw std::runtime_error("not shown"); }, {""}},
        {"something that is no error at all", [] { throw 42; }, {""}},
    };
    for (const GuardedRunCase& c : cases) {
        backend.Notices.clear();
        EXPECT_EQ(app.RunShowingErrors(c.Body), 0) << c.Name;
        std::vector<std::string> shown;
        for (const auto& notice : backend.Notices) {
            EXPECT_EQ(notice.Icon, ui::MessageIcon::Stop) << c.Name;
            shown.push_back(notice.Text);
        }
        EXPECT_EQ(shown, c.Boxes) << c.Name;
    }
    // A failure of the backend is no error of the program: nobody could see a box about it.
    backend.Notices.clear();
    EXPECT_THROW(app.RunShowingErrors([] { throw ui::BackendFailure("stuck"); }),
                 ui::BackendFailure);
    EXPECT_TRUE(backend.Notices.empty());
}

TEST_F(Creation, ErrorInATickIsReportedAndTheLoopGoesOn) {
    TickForm* form = app.NewForm<TickForm>();
    form->Timer1.SetInterval(10);
    std::vector<long long> finished;
    form->EachTick = [&] {
        if (form->Ticks.size() == 2) {
            form->Timer1.SetEnabled(false); // one box, not one per tick under it
            throw ui::Exception("Erreur de lecture");
        }
        finished.push_back(NowMs());
    };
    backend.NoticeAnswerDelay = 100ms;
    backend.At(Ms(120), [&] { form->Timer1.SetEnabled(true); });
    RunUntil(Ms(141));
    ASSERT_EQ(backend.Notices.size(), 1u);
    EXPECT_EQ(backend.Notices[0].Text, "Erreur de lecture.");
    EXPECT_EQ(backend.Notices[0].Opened, Ms(20));
    EXPECT_THAT(finished, ElementsAre(10, 130, 140));
}

TEST(TitleTest, FileNameWithoutFolderCutAtItsFirstDotTheFirstCharacterKept) {
    // Every character after the first is lower-cased as the Windows-1252 code page does it;
    // the first stays as it is, whatever its case.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/pluie", "pluie"},
        {"PLUIE.EXE", "Pluie"},
        {"a.b.c", "a"},
        {"C:\\Jeux\\PLUIE.EXE", "Pluie"},
        {"/opt/v1.2/pluie", "pluie"},
        {"./build/pluie.bin", "pluie"},
        {"pLuIe2", "pluie2"},
        {"ÉTÉ.EXE", "Été"},
        {"éTÉ", "été"},
        {"/usr/bin/pluie-saver", "pluie-saver"},
        // The code page's capitals beyond Latin-1, and what it does not lower-case: the
        // multiplication sign, letters it cannot hold, and a malformed sequence.
        {"XŠŒŽŸ", "Xšœžÿ"},
        {"A×B", "A×b"},
        {"XΣД", "XΣД"},
        {"X\xC9Y", "X\xC9y"},
        {"", ""},
        {".pluie", ""},
        {"/usr/bin/", ""},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(ui::TitleFromExePath(path), title) << path;
    }
    HeadlessBackend backend;
    ui::TApplication app(backend, "C:\\Program Files\\Pluie\\RAIN.exe");
    EXPECT_EQ(app.Title(), "Rain");
    ui::ShowMessage("Bonjour");
    ASSERT_EQ(backend.Notices.size(), 1u);
    EXPECT_EQ(backend.Notices[0].Caption, "Rain");
}

// ---- Exit processing ------------------------------------------------------------------------

class NamedForm : public TickForm {
public:
    using TickForm::TickForm;
    ~NamedForm() override {
        if (Destroyed != nullptr) {
            Destroyed->push_back(Caption);
        }
    }
    std::vector<std::string>* Destroyed = nullptr;
};

TEST_F(Creation, ExitDestroysTheLastCreatedFirstWithTheirTimers) {
    std::vector<std::string> destroyed;
    std::vector<NamedForm*> forms(4, nullptr);
    const char* names[] = {"A", "B", "C", "D"};
    std::vector<std::size_t> ticks(4);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        app.CreateForm(forms[i]);
        forms[i]->Caption = names[i];
        forms[i]->Destroyed = &destroyed;
        const std::size_t index = i;
        forms[i]->EachTick = [&ticks, index] { ++ticks[index]; };
    }
    forms[0]->Show();
    forms[2]->Show();
    RunUntil(Ms(10));

    // Freeing one window in the middle stops its timer only.
    app.FreeForm(forms[1]);
    EXPECT_THAT(destroyed, ElementsAre("B"));
    const std::vector<std::size_t> atFree = ticks;
    RunUntil(Ms(20));
    EXPECT_EQ(ticks[1], atFree[1]);
    EXPECT_GT(ticks[3], atFree[3]);

    backend.Log.clear();
    app.DestroyForms();
    EXPECT_THAT(destroyed, ElementsAre("B", "D", "C", "A"));
    // Each shown window is hidden before it is destroyed.
    EXPECT_THAT(backend.Log, ElementsAre("hide C", "hide A"));
    EXPECT_EQ(app.MainForm(), nullptr);
    EXPECT_EQ(app.FormCount(), 0u);
    for (const HeadlessBackend::Window& w : backend.Windows()) {
        EXPECT_TRUE(w.Destroyed) << w.Caption;
    }
    const std::vector<std::size_t> atExit = ticks;
    RunUntil(Ms(40));
    EXPECT_EQ(ticks, atExit) << "no tick after exit";
}

} // namespace
} // namespace uitest
