// Random sync histories on two to four simulated computers (SyncCheckerSupport.h): nothing any
// computer wrote is lost and every computer ends the same. A failure prints the seed and the
// shortest sequence that still fails.
//
// `make test` runs a fixed set of seeds. QUILORA_SYNC_FUZZ_SECONDS=n runs fresh seeds for n
// seconds instead (`make fuzz-sync`), stopping at the fifth failing one (QUILORA_SYNC_FUZZ_FAILURES
// sets another number), QUILORA_SYNC_SEED=s only the sequence of seed s. QUILORA_SYNC_FAILURE=text
// counts as failing only a failure that says text (!text: that does not say it), to shrink a seed
// to one kind of failure or to look past a known one.
// QUILORA_SYNC_DEBUG=1 prints every computer's lists after each settling pass.

#include "SeededRuns.h"
#include "SyncCheckerSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace synccheck;
using A = Action;

namespace {

constexpr quint64 kFixedSeeds = 40;

std::string failureReport(quint64 seed, const QList<Step> &steps, const Outcome &outcome)
{
    QString text = QStringLiteral("seed %1: %2\nshortest failing sequence (%3 steps): %4\n")
                       .arg(seed)
                       .arg(*outcome.failure)
                       .arg(steps.size())
                       .arg(sequenceAsCode(steps));
    for (const QString &line : outcome.log)
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    return text.toStdString();
}

// Runs the sequence of the seed; on failure shrinks it and reports. Returns what it ran.
Outcome checkSeed(quint64 seed)
{
    return seededruns::checkSequence(
        sequenceForSeed(seed),
        [seed](const QList<Step> &steps, bool verbose) {
            Outcome outcome = runSequence(seed, steps, verbose);
            static const QString kind = qEnvironmentVariable("QUILORA_SYNC_FAILURE");
            static const bool unlike = kind.startsWith(QLatin1Char('!'));
            if (outcome.failure && outcome.failure->contains(unlike ? kind.mid(1) : kind) == unlike)
                outcome.failure.reset();
            return outcome;
        },
        300, [seed](const QList<Step> &steps, const Outcome &outcome) { return failureReport(seed, steps, outcome); });
}

TEST(SyncChecker, RandomHistoriesLoseNoWordAndEndTheSameEverywhere)
{
    qint64 steps = 0;
    qint64 computers = 0;
    const int maxFailures = qEnvironmentVariableIsSet("QUILORA_SYNC_FUZZ_FAILURES")
        ? qEnvironmentVariableIntValue("QUILORA_SYNC_FUZZ_FAILURES")
        : 5;
    const seededruns::Totals totals = seededruns::runSeeds(
        "QUILORA_SYNC_SEED", "QUILORA_SYNC_FUZZ_SECONDS", kFixedSeeds,
        [&](quint64 seed) {
            steps += sequenceForSeed(seed).size();
            const Outcome outcome = checkSeed(seed);
            computers += outcome.computers;
            return qint64(outcome.edits);
        },
        maxFailures);
    if (totals.timed)
        std::printf("sync checker: %lld sequences of %lld steps on %lld computers, %lld words written, %d failing in %lld s\n",
                    static_cast<long long>(totals.sequences), static_cast<long long>(steps), static_cast<long long>(computers),
                    static_cast<long long>(totals.work), totals.failing, static_cast<long long>(totals.seconds));
}

TEST(SyncChecker, SameSeedSameSequence)
{
    const QList<Step> a = sequenceForSeed(42);
    const QList<Step> b = sequenceForSeed(42);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].action, b[i].action);
        EXPECT_EQ(a[i].seed, b[i].seed);
    }
}

// ---- What the checker found, kept as named cases.

struct Found
{
    const char *name;
    quint64 seed;
    QList<Step> steps;
};

class SyncCheckerFound : public ::testing::TestWithParam<Found>
{
};

TEST_P(SyncCheckerFound, HoldsNow)
{
    const Found &found = GetParam();
    const Outcome outcome = runSequence(found.seed, found.steps, true);
    EXPECT_FALSE(outcome.failure) << failureReport(found.seed, found.steps, outcome);
}

const Found kFound[] = {
    // Each computer recorded its own rewording before it saw the other's: the later one was
    // taken whole and the other's words were nowhere.
    {"OfflineRewordingsEachRecordedFirst", 1797562920187017ull,
     {{A::AddTodo, 2383856038u}, {A::Pass, 3343181885u}, {A::Upload, 2850806035u}, {A::Download, 3187451494u},
      {A::Pass, 2181199507u}, {A::Reword, 3633157049u}, {A::Reword, 3244421521u}, {A::Pass, 1070415931u}}},
    // Killed after writing its file on its first pass, before the record: started again as a
    // newcomer, its next change carried the same stamps as what it had sent, and computers
    // ended different.
    {"KilledOnTheFirstPassThenCompletes", 1797564217420812ull,
     {{A::AddTodo, 2327356247u}, {A::Crash, 4087631199u}, {A::Complete, 4213519514u}, {A::Upload, 4095121380u}}},
    {"KilledOnTheFirstPassThenRewords", 1797564217420649ull,
     {{A::AddTodo, 489166989u}, {A::Crash, 490533939u}, {A::Reword, 3161507994u}, {A::Upload, 1701753203u}}},
    {"KilledOnTheFirstPassThenAdds", 1797563986442293ull,
     {{A::AddList, 2867529573u}, {A::Crash, 2204358231u}, {A::AddTodo, 3128844222u}, {A::Upload, 4253649814u}}},
    // A sub-todo added under a todo (in a list) deleted elsewhere: the adding computer deleted the
    // sub-todo with the parent, logged an inconsistency, and the parent came back without it.
    {"SubTodoUnderAParentDeletedElsewhere", 1797564305213171ull,
     {{A::AddTodo, 1062618031u}, {A::Pass, 2955624016u}, {A::DeleteTodo, 3068056517u}, {A::Upload, 3441669663u},
      {A::Download, 931057692u}, {A::Pass, 2626693099u}, {A::AddSubTodo, 3595453567u}, {A::Pass, 3329268016u}}},
    {"SubTodoRecordedBeforeTheDeletionArrives", 1797564305212257ull,
     {{A::AddTodo, 3304046409u}, {A::Pass, 564136618u}, {A::Upload, 309343268u}, {A::Download, 257248966u},
      {A::Pass, 549285762u}, {A::DeleteTodo, 2350563527u}, {A::AddSubTodo, 468429728u}, {A::Pass, 2142331887u},
      {A::Upload, 961953142u}, {A::Pass, 1566130979u}}},
    {"SubTodoInAListDeletedElsewhere", 1797564305212376ull,
     {{A::AddTodo, 3021570310u}, {A::Pass, 900738859u}, {A::AddSubTodo, 91181551u}, {A::Upload, 4217387346u},
      {A::Download, 817655243u}, {A::Pass, 3744643123u}, {A::Pass, 1875706976u}, {A::DeleteList, 3457962940u}}},
    // A rewording made without knowing of a deletion, on a computer whose clock lagged: stamped
    // before what the deletion had seen, it was deleted with the todo.
    {"RewordingWithALaggingClockMeetsADeletion", 1797564803222192ull,
     {{A::AddTodo, 1941645815u}, {A::Pass, 1087800724u}, {A::Reword, 1148993460u}, {A::ClockStep, 1045784421u},
      {A::Upload, 2263596882u}, {A::Download, 994984927u}, {A::Pass, 3751537937u}, {A::Pass, 2264693478u},
      {A::Reword, 1269048502u}, {A::DeleteTodo, 1963184598u}, {A::Pass, 1213022896u}}},
    {"RewordingWithALaggingClockMeetsAListDeletion", 1797564803223919ull,
     {{A::AddTodo, 2719880393u}, {A::Pass, 1850468409u}, {A::Upload, 2755190067u}, {A::Download, 705451785u},
      {A::Reword, 4014191946u}, {A::Pass, 1495278343u}, {A::Pass, 1636089184u}, {A::Reword, 2674098027u},
      {A::DeleteList, 3133023755u}, {A::Pass, 810784944u}}},
    // A conflict copy of a file from before a deletion, found after months when the deletion was
    // forgotten: a computer new to the folder took the todo from it, and so did the computer
    // whose own old copy it was.
    {"AnOldCopyOfAFileOnceTheDeletionIsForgotten", 1797581314815011ull,
     {{A::AddTodo, 574277748u}, {A::Pass, 1807189891u}, {A::DeleteTodo, 1246441229u}, {A::Upload, 3325128148u},
      {A::Pass, 3781296565u}, {A::AwayForMonths, 2732894097u}, {A::ConflictCopy, 4156035212u}}},
    {"AnOldCopyOfItsOwnFileOnceTheDeletionIsForgotten", 1797581314815010ull,
     {{A::AddTodo, 1861931935u}, {A::Pass, 4092966041u}, {A::DeleteTodo, 2598254613u}, {A::Upload, 2101279842u},
      {A::Crash, 1134803243u}, {A::ConflictCopy, 1835171395u}, {A::AwayForMonths, 3293094895u}}},
    // The same once the copy is all that holds the todo: each pass learned the deletion from a
    // computer not heard from for months and forgot it again at once, and never settled.
    {"AnOldCopyOfADeletedTodoIsToldDeletedOnceForAll", 1797582399923002ull,
     {{A::AddList, 87699016u}, {A::Pass, 502226709u}, {A::DeleteTodo, 416499892u}, {A::Pass, 2126596682u},
      {A::Upload, 3156852081u}, {A::AwayForMonths, 1885924094u}, {A::ConflictCopy, 3427454512u}}},
    {"AnOldCopyOfADeletedListIsToldDeletedOnceForAll", 1797582399926586ull,
     {{A::AddTodo, 3645800663u}, {A::Pass, 930927593u}, {A::DeleteList, 54333153u}, {A::Pass, 3574007716u},
      {A::Upload, 263869498u}, {A::AwayForMonths, 3302537272u}, {A::ConflictCopy, 3164526924u}}},
    // Killed in a pass after rewording, then back to the recorded words: the file the killed pass
    // wrote overrode the edit back. (Files are now written after the record.)
    {"AnEditBackAfterAKillIsNotOverridden", 1797589094655112ull,
     {{A::AddTodo, 2548019624u}, {A::Pass, 2267455250u}, {A::Reword, 452138791u}, {A::Crash, 3581250278u},
      {A::RewordBack, 1663322221u}}},
    // The same, then the todo deleted: the deletion knew only the recorded stamp, and the file of
    // the killed pass brought the todo back.
    {"ATodoDeletedAfterAKillStaysDeleted", 1797589094702849ull,
     {{A::AddTodo, 4130948012u}, {A::Pass, 2222782984u}, {A::Reword, 2045647227u}, {A::Crash, 75311300u},
      {A::DeleteTodo, 2271952556u}}},
    // The save failed, the file was written, the program killed: the database shows the older
    // words, reworded again. The words only the file held were counted as known here and lost.
    {"ARewordingAfterAFailedSaveKeepsTheWordsTheFileSent", 1797589795355053ull,
     {{A::AddTodo, 1203047097u}, {A::Pass, 3896817369u}, {A::Reword, 526237867u}, {A::Crash, 606588380u},
      {A::Reword, 3629266677u}}},
    {"ARewordingWithoutTheRecordAfterAFailedSaveKeepsTheWordsTheFileSent", 1797589533359394ull,
     {{A::AddTodo, 1766106083u}, {A::LoseRecord, 2940981232u}, {A::Reword, 2414119297u}, {A::Crash, 2499908707u}}},
    // Killed before its first record: a newcomer again, its copy of a todo deleted meanwhile
    // (stamped as held before) beat the deletion on a tie of computer ids.
    {"ANewcomersCopyOfATodoLosesToItsDeletion", 1797589795355363ull,
     {{A::AddList, 99717265u}, {A::Pass, 1118591330u}, {A::Upload, 2626371178u}, {A::Download, 1176084930u},
      {A::Crash, 1411333018u}, {A::DeleteTodo, 2698354685u}}},
    // Rewordings at once, one by a computer writing the older form: its file says nothing of what
    // it saw, was taken to have known the other words, and they were lost.
    {"RewordingsAtOnceWithAnOlderVersionKeepBoth", 1797590414045402ull,
     {{A::AddTodo, 1430984388u}, {A::Pass, 675165627u}, {A::Upload, 1488308209u}, {A::Download, 2182249773u},
      {A::Pass, 3079270335u}, {A::Reword, 1726219964u}, {A::Reword, 2033558939u}}},
    // Deleted, then months away: a newcomer took the todo from the months-old copy of the file in
    // the folder, and the computer that deleted it took it back from the newcomer.
    {"ATodoDeletedLongAgoIsNotTakenBackFromANewcomer", 1797590414045414ull,
     {{A::AddList, 1501616999u}, {A::Pass, 3134631422u}, {A::DeleteTodo, 138810219u}, {A::Upload, 2677329944u},
      {A::Pass, 3670319527u}, {A::AwayForMonths, 1871403256u}, {A::Pass, 1808164873u}}},
    {"AListDeletedLongAgoIsNotTakenBackFromANewcomer", 1797589795354304ull,
     {{A::AddTodo, 2298556615u}, {A::Pass, 686603466u}, {A::DeleteList, 191601882u}, {A::Upload, 1148831718u},
      {A::Pass, 723778082u}, {A::AwayForMonths, 1355765265u}, {A::Pass, 3184037664u}}},
    // The same, the deleting computer writing the older form: its file, saying nothing of what it
    // saw, told the newcomer nothing of the deletion, and the two ended different.
    {"AnOlderVersionsFileTellsADeletionForgottenLongAgo", 1797591802194008ull,
     {{A::AddList, 2636788031u}, {A::Pass, 1288534345u}, {A::Upload, 3961772945u}, {A::DeleteTodo, 588647987u},
      {A::Pass, 74248482u}, {A::AwayForMonths, 712491257u}, {A::Pass, 4287253472u}}},
    // A sub-todo added under a todo two levels down in a list deleted elsewhere, the holders'
    // fields only in the record: one level was fetched and kept, its parent was not, and the
    // sub-todo went with it.
    {"ASubTodoKeepsEveryHolderUpTheTree", 1797592399386864ull,
     {{A::AddTodo, 2868822047u}, {A::AddSubTodo, 1764465165u}, {A::Pass, 2822206935u}, {A::Upload, 1202016928u},
      {A::Download, 3075515306u}, {A::Crash, 1391752121u}, {A::DeleteList, 668221521u}, {A::AddSubTodo, 3909254814u}}},
    {"ASubTodoUnderADeletedParentSettles", 1797592399366801ull,
     {{A::AddTodo, 1041606143u}, {A::AddSubTodo, 2354284161u}, {A::Pass, 518565295u}, {A::Upload, 1236383180u},
      {A::Download, 334735590u}, {A::DeleteTodo, 2310072669u}, {A::Pass, 852744227u}, {A::Pass, 714524757u},
      {A::AddSubTodo, 3577454812u}}},
    // A list deleted by a computer writing the older form, its clock ahead, while another
    // reworded a todo in it: the deletion, saying nothing of what it saw, was taken to have known
    // the rewording, and the words went with the list.
    {"ARewordingUnknownToAnOlderVersionsDeletionKeepsTheList", 1797593977556043ull,
     {{A::AddTodo, 2640514125u}, {A::ClockStep, 3728521419u}, {A::Pass, 3791281932u}, {A::Upload, 2564824427u},
      {A::Download, 1154338369u}, {A::Reword, 1792481883u}, {A::Pass, 595587831u}, {A::Pass, 3124302994u},
      {A::Reword, 597668380u}, {A::DeleteList, 2778854473u}}},
    // The same after a lost record, the deletion a todo's or a list's.
    {"ARewordingUnknownToAnOlderVersionsDeletionKeepsTheTodoAfterALostRecord", 1797592399367718ull,
     {{A::AddTodo, 676289339u}, {A::AddSubTodo, 959338907u}, {A::AddTodo, 4247584345u}, {A::Crash, 2192352793u},
      {A::AddList, 3177291888u}, {A::Upload, 2880461916u}, {A::ConflictCopy, 3020219371u}, {A::Download, 3964691076u},
      {A::Pass, 3465785334u}, {A::Pass, 3365727088u}, {A::Reword, 3114414631u}, {A::Reword, 1106422633u},
      {A::Complete, 857219957u}, {A::Pass, 4249817894u}, {A::DeleteTodo, 835214744u}, {A::LoseRecord, 2297736773u}}},
    {"ARewordingUnknownToAnOlderVersionsDeletionKeepsTheListAfterALostRecord", 1797593977573741ull,
     {{A::AddTodo, 4273292940u}, {A::Pass, 2141243915u}, {A::Complete, 1983408814u}, {A::Upload, 2467371661u},
      {A::Pass, 3355046623u}, {A::DeleteList, 3175980489u}, {A::Download, 3164445782u}, {A::Pass, 208656598u},
      {A::Reword, 2974872876u}, {A::LoseRecord, 2663562712u}}},
    // A computer writing the older form, its clock stepped back, killed after its file with the
    // save failed, then reworded again: the pass stamped the new words as the words its file had
    // sent (its file saying nothing of what it saw), and of the two tied the sent ones were lost.
    {"WordsAnOlderVersionSentBeforeAFailedSaveOutliveAClockStepBack", 1797593977566064ull,
     {{A::AddTodo, 2871548283u}, {A::Pass, 131453100u}, {A::Reword, 4051189169u}, {A::ClockStep, 2296413818u},
      {A::Crash, 1008420153u}, {A::Reword, 3290767017u}}},
    // A list deleted months ago, taken by a computer back from away from an old file: the pass
    // that learned the deletion deleted the list's todo first, the list then no longer as the
    // pass had seen it waited for the next pass, and by then every file had forgotten the deletion.
    {"AListDeletedLongAgoGoesWithItsTodosInOnePass", 1797592399355716ull,
     {{A::Pass, 1456748116u}, {A::AddTodo, 2876213827u}, {A::LoseRecord, 824671817u}, {A::AddTodo, 142766744u},
      {A::Pass, 1838380817u}, {A::DeleteList, 53772045u}, {A::Upload, 1638751535u}, {A::Pass, 826332218u},
      {A::AwayForMonths, 633647947u}}},
    // Deleted, then killed after the record before the file: the next start found nothing new,
    // left the older file in the folder, and once the record was lost too the todo came back
    // from it. (The first pass after a start writes the file when it is not the record.)
    {"ADeletionRecordedBeforeAKillReachesTheFile", 1797600117012696ull,
     {{A::AddList, 1830357552u}, {A::Pass, 1603634345u}, {A::DeleteList, 3141020893u}, {A::Crash, 816791981u},
      {A::LoseRecord, 2373381681u}}},
    {"ASubTodoAddedWithoutTheRecordThenAKill", 1797600117023458ull,
     {{A::AddTodo, 939737678u}, {A::LoseRecord, 2076221358u}, {A::AddSubTodo, 2177999273u}, {A::Crash, 4158650699u}}},
    // Deleted, then months away, a newcomer writing the older form took the todo from the
    // months-old file: its file, saying nothing of what it saw, was taken for fresh news of the
    // deleting computer, and the todo came back there.
    {"AnOlderVersionsNewcomerBringsBackNothingDeletedLongAgo", 1797600117017306ull,
     {{A::AddList, 998016368u}, {A::Pass, 2382724461u}, {A::Upload, 1916288366u}, {A::DeleteTodo, 413923754u},
      {A::Pass, 4187745500u}, {A::AwayForMonths, 2022471057u}, {A::Pass, 487538517u}}},
    // A todo moved into a list made since the last pass: the list came to the other computers with
    // the todo in it, which they still held in its old list, and it was doubled.
    {"ATodoMovedIntoANewListIsNotDoubled", 1797602089931717ull,
     {{A::AddTodo, 1739371538u}, {A::Pass, 3282266705u}, {A::Upload, 2893677255u}, {A::AddList, 511384823u},
      {A::Move, 2453276306u}}},
    // A sub-todo added under a todo that another computer moved to another list meanwhile: it
    // stayed in the old list under a parent that was not there, and the lists' orders and
    // parents were repaired differently everywhere.
    {"ASubTodoUnderATodoMovedElsewhereFollowsIt", 1797602472018225ull,
     {{A::AddTodo, 617589644u}, {A::AddList, 3395301804u}, {A::Pass, 1767511089u}, {A::Upload, 1187037437u},
      {A::Download, 1892271870u}, {A::Pass, 10198298u}, {A::Move, 2021299488u}, {A::AddSubTodo, 2473227669u}}},
    {"ASubTodoUnderATodoMovedIntoANewListElsewhereFollowsIt", 1797602474063637ull,
     {{A::AddTodo, 2001533326u}, {A::Pass, 745494143u}, {A::Upload, 233074657u}, {A::AddList, 669144809u},
      {A::Move, 4239490932u}, {A::Download, 2909714965u}, {A::Pass, 3785052258u}, {A::AddSubTodo, 3585789489u}}},
    // Deleted, months away, then the record lost: its own file, all it knew, lacked the todo, but
    // only the other computers' files could tell a deletion, and the todo came back from a copy
    // of an older file or from a newcomer that took it from one.
    {"AfterMonthsAwayALostRecordBringsNothingBack", 1797600117003069ull,
     {{A::AddTodo, 622495130u}, {A::Pass, 4014310744u}, {A::DeleteTodo, 914780190u}, {A::Upload, 991859922u},
      {A::Pass, 1345833037u}, {A::AwayForMonths, 3653421295u}, {A::LoseRecord, 2063619343u}}},
    {"AConflictCopyOfItsOwnOlderFileThenMonthsAwayAndALostRecord", 1797600116997669ull,
     {{A::AddList, 3075108501u}, {A::Pass, 847242116u}, {A::Upload, 249020836u}, {A::ConflictCopy, 385727738u},
      {A::DeleteTodo, 1629155686u}, {A::Pass, 3374934500u}, {A::AwayForMonths, 2419843926u}, {A::LoseRecord, 2118172004u}}},
    {"AConflictCopyOfItsOwnFileWhileAnotherIsAwayThenALostRecord", 1797600117001270ull,
     {{A::AddTodo, 2876963739u}, {A::Pass, 1634129139u}, {A::Upload, 3426868243u}, {A::DeleteTodo, 3198646664u},
      {A::Pass, 861884236u}, {A::AwayForMonths, 2483845450u}, {A::ConflictCopy, 338442223u}, {A::LoseRecord, 1149641612u}}},
    // The deleting computer cut off from the folder for months, or the one that held the todo:
    // the deleting one, having heard from no one, took the other for gone and dropped its
    // tombstone before anyone had seen it, and the todo came back from the other's file.
    {"ADeletionMadeCutOffForMonthsReachesTheOthers", 1797600117006490ull,
     {{A::AddTodo, 2412671098u}, {A::Pass, 2921416672u}, {A::Upload, 1809558171u}, {A::Download, 51718593u},
      {A::AddTodo, 951432127u}, {A::Pass, 3009500106u}, {A::DeleteTodo, 2328324006u}, {A::Pass, 2650498954u},
      {A::AwayForMonths, 4058944481u}, {A::Pass, 2667218509u}}},
    {"ADeletionUnsentWhileTheOtherIsAwayForMonthsReachesIt", 1797600117019004ull,
     {{A::AddTodo, 3159441134u}, {A::Pass, 458356446u}, {A::Upload, 3568810485u}, {A::Download, 569341632u},
      {A::Pass, 1293503934u}, {A::DeleteTodo, 3139549790u}, {A::AddTodo, 1258379125u}, {A::Pass, 1560681596u},
      {A::AwayForMonths, 2539803740u}, {A::Pass, 2338880208u}}},
    // Reworded on two computers at once, then deleted on each (the todo, its list), each knowing
    // only its own words: the other's deletion, which had not seen these words, brought the todo
    // back on the computer that had deleted it knowing them.
    {"TwoDeletionsEachKnowingItsOwnRewordingStay", 1797602056043162ull,
     {{A::AddTodo, 1485567050u}, {A::Pass, 274674486u}, {A::Upload, 4093426314u}, {A::Download, 783298504u},
      {A::Pass, 1328759039u}, {A::Reword, 476580231u}, {A::Reword, 3967016082u}, {A::Pass, 1483412796u},
      {A::Pass, 3645465153u}, {A::DeleteTodo, 540995257u}, {A::DeleteList, 1829641994u}}},
    // Rewordings at once noted in the comments on one computer while another, which had noted the
    // same, deleted the list: the note is a change made without knowing of the deletion, and the
    // deletion, keeping no words, cannot tell it from one; the todo is kept.
    {"ANoteMadeWithoutKnowingOfADeletionKeepsTheTodo", 1797601382145630ull,
     {{A::AddTodo, 18433249u}, {A::Pass, 1114309666u}, {A::Upload, 3102363607u}, {A::Download, 182649641u},
      {A::Pass, 1036900744u}, {A::Reword, 3987240727u}, {A::Reword, 1132135398u}, {A::Pass, 3277147221u},
      {A::Upload, 3615048162u}, {A::Pass, 739404391u}, {A::Upload, 3999299792u}, {A::Download, 2980134189u},
      {A::Pass, 540207485u}, {A::DeleteList, 3927145039u}, {A::Download, 226060064u}, {A::Pass, 3415728361u}}},
    // Reworded, killed after the save before the record, killed again after the file with the
    // save failed, then deleted: the deletion may or may not have seen the words the file sent.
    {"ADeletionAfterTwoKillsBeforeTheRecordIsUndecided", 1797604155839093ull,
     {{A::AddTodo, 2437081373u}, {A::Pass, 3965560619u}, {A::Reword, 2947040630u}, {A::Crash, 3676098338u},
      {A::Crash, 1743104723u}, {A::DeleteTodo, 2125595831u}}},
    // A todo moved to another list with its sub-todo, the sub-todo then deleted: where the move
    // came first, the sub-todo no longer as the pass had seen it (its list changed) was kept.
    {"ASubTodoDeletedAfterItsParentMovedGoesEverywhere", 1797602916624692ull,
     {{A::AddTodo, 808033146u}, {A::AddList, 3161630053u}, {A::AddSubTodo, 2104282341u}, {A::Pass, 2221791868u},
      {A::Upload, 1795127320u}, {A::Reword, 2172105523u}, {A::Move, 2731929617u}, {A::DeleteTodo, 2266298030u}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SyncCheckerFound, ::testing::ValuesIn(kFound),
                         [](const ::testing::TestParamInfo<Found> &info) { return std::string(info.param.name); });

} // namespace
