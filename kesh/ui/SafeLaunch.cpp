#include "kesh/ui/SafeLaunch.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kesh::ui
{
namespace
{
#if JUCE_LINUX
// Started openers are kept until they have finished, so that none is left behind as a zombie process.
bool startOpener (const juce::String& target)
{
    const auto arguments = openerArguments (target);
    if (arguments.isEmpty())
        return false;

    static std::mutex lock;
    static std::vector<std::unique_ptr<juce::ChildProcess>> started;
    const std::lock_guard guard (lock);

    started.erase (std::remove_if (started.begin(), started.end(), [] (auto& p) { return ! p->isRunning(); }), started.end());

    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (arguments, 0)) // 0: the opener's output goes nowhere
        return false;

    started.push_back (std::move (process));
    return true;
}
#endif
} // namespace

juce::StringArray openerArguments (const juce::String& target)
{
    if (target.isEmpty() || target.startsWithChar ('-'))
        return {};

    return { "xdg-open", target };
}

bool openUrl (const juce::String& address)
{
#if JUCE_LINUX
    return startOpener (address);
#else
    // Elsewhere JUCE hands the address to the system without a shell.
    return address.isNotEmpty() && juce::URL (address).launchInDefaultBrowser();
#endif
}

bool revealFile (const juce::File& file)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    if (! folder.isDirectory())
        return false;

#if JUCE_LINUX
    return startOpener (folder.getFullPathName());
#else
    file.revealToUser();
    return true;
#endif
}
} // namespace kesh::ui
