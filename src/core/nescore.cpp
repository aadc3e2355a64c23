/*
 * Loads a libretro core from a shared library at run time and drives it one frame at a time.
 * Starting binds the entry points, claims the process-wide current pointer, registers the
 * callbacks and loads the ROM. Running a frame then calls into the core, which calls back through
 * the free functions here; they reach the object through current to read its pad and hand it
 * pixels. Saved states serve both to restore the machine and to read the PPU after a frame.
 * Stopping unloads the game and releases current, so another object can start.
 */
#include "nescore.h"

#include <QTemporaryDir>

#include <libretro.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

// Each pointer takes its exact type from libretro's own declaration; decltype does not evaluate
// its operand, so nothing here links against the core.
struct NesCore::Api {
    decltype(&retro_set_environment) setEnvironment = nullptr;
    decltype(&retro_set_video_refresh) setVideoRefresh = nullptr;
    decltype(&retro_set_audio_sample) setAudioSample = nullptr;
    decltype(&retro_set_audio_sample_batch) setAudioSampleBatch = nullptr;
    decltype(&retro_set_input_poll) setInputPoll = nullptr;
    decltype(&retro_set_input_state) setInputState = nullptr;
    decltype(&retro_init) init = nullptr;
    decltype(&retro_deinit) deinit = nullptr;
    decltype(&retro_get_system_info) getSystemInfo = nullptr;
    decltype(&retro_set_controller_port_device) setControllerPortDevice = nullptr;
    decltype(&retro_load_game) loadGame = nullptr;
    decltype(&retro_unload_game) unloadGame = nullptr;
    decltype(&retro_run) run = nullptr;
    decltype(&retro_serialize_size) serializeSize = nullptr;
    decltype(&retro_serialize) serialize = nullptr;
    decltype(&retro_unserialize) unserialize = nullptr;
};

// An empty folder of its own, named to the core as its system and save folders.
struct NesCoreFolder {
    QTemporaryDir dir;
    // Initialised after dir, which it reads, so the two must stay in this order. It is a member
    // because the core is given a pointer to its characters.
    QByteArray path = dir.path().toLocal8Bit();
};

namespace {

// The one core that runs a game: the callbacks have no context of their own.
std::atomic<NesCore*> current{nullptr};
// Borrowed from the folder of the object that started last; null when its temporary folder could
// not be made.
const char* folderPath = nullptr;

// Loaded once and kept: a core's globals outlive a game, and unloading C++
// libraries that hold static objects is not safe.
const NesCore::Api* loadApi(const QString& path)
{
    // Doubles as the "already loaded" flag. It is set only once every function is bound, so a
    // failed load can be tried again.
    static std::optional<QString> loadedPath;
    static NesCore::Api api;
    // One library is kept for the whole process: asking for a different path later gives nullptr.
    if (loadedPath)
        return *loadedPath == path ? &api : nullptr;
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of a frame, and
    // RTLD_LOCAL keeps the core's names from being used to resolve libraries loaded later.
    void* library = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    bool complete = true;
    const auto bind = [&](auto& function, const char* name) {
        // The auto& parameter makes decltype a reference type, which has to be stripped before it
        // can name the pointer to cast to.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        complete = complete && function != nullptr;
    };
    // Filled apart from api, which is written only when the whole set was found.
    NesCore::Api found;
    bind(found.setEnvironment, "retro_set_environment");
    bind(found.setVideoRefresh, "retro_set_video_refresh");
    bind(found.setAudioSample, "retro_set_audio_sample");
    bind(found.setAudioSampleBatch, "retro_set_audio_sample_batch");
    bind(found.setInputPoll, "retro_set_input_poll");
    bind(found.setInputState, "retro_set_input_state");
    bind(found.init, "retro_init");
    bind(found.deinit, "retro_deinit");
    bind(found.getSystemInfo, "retro_get_system_info");
    bind(found.setControllerPortDevice, "retro_set_controller_port_device");
    bind(found.loadGame, "retro_load_game");
    bind(found.unloadGame, "retro_unload_game");
    bind(found.run, "retro_run");
    bind(found.serializeSize, "retro_serialize_size");
    bind(found.serialize, "retro_serialize");
    bind(found.unserialize, "retro_unserialize");
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    api = found;
    loadedPath = path;
    return &api;
}

// The core's options: raw colours, no NTSC filter, all 240 lines and 256 columns.
// Later cores crop the top and bottom by a number of lines instead of on or off.
const char* optionValue(const char* key)
{
    static constexpr std::pair<const char*, const char*> Options[] = {
        {"nestopia_palette", "raw"},
        {"nestopia_blargg_ntsc_filter", "disabled"},
        {"nestopia_overscan_v", "disabled"},
        {"nestopia_overscan_h", "disabled"},
        {"nestopia_overscan_v_top", "0"},
        {"nestopia_overscan_v_bottom", "0"},
        {"nestopia_overscan_h_left", "0"},
        {"nestopia_overscan_h_right", "0"},
    };
    for (const auto& [name, value] : Options) {
        if (std::strcmp(name, key) == 0)
            return value;
    }
    return nullptr;
}

bool environment(unsigned command, void* data)
{
    switch (command) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Only the 32-bit format is accepted, because takeVideo copies four bytes a pixel.
        return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* variable = static_cast<retro_variable*>(data);
        // The values are string literals, so the pointer stays valid however long the core keeps
        // it.
        variable->value = variable->key != nullptr ? optionValue(variable->key) : nullptr;
        return variable->value != nullptr;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:  // the options never change
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:         // every frame drawn in full
        *static_cast<bool*>(data) = false;
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        // The core refuses to start without one; it finds nothing in it.
        *static_cast<const char**>(data) = folderPath;
        return folderPath != nullptr;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL:
        return true;
    default:
        return false;
    }
}

void videoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch)
{
    if (NesCore* core = current.load())
        core->takeVideo(data, width, height, pitch);
}

void audioSample(std::int16_t, std::int16_t) {}
std::size_t audioSampleBatch(const std::int16_t*, std::size_t frames)
{
    // Reports every sample as consumed, though none is kept.
    return frames;
}
void inputPoll() {}

// libretro's joypad ids for the pad's bits, in the pad's order.
constexpr unsigned JoypadIds[8] = {RETRO_DEVICE_ID_JOYPAD_A,     RETRO_DEVICE_ID_JOYPAD_B,  RETRO_DEVICE_ID_JOYPAD_SELECT,
                                   RETRO_DEVICE_ID_JOYPAD_START, RETRO_DEVICE_ID_JOYPAD_UP, RETRO_DEVICE_ID_JOYPAD_DOWN,
                                   RETRO_DEVICE_ID_JOYPAD_LEFT,  RETRO_DEVICE_ID_JOYPAD_RIGHT};

// Answers for one button of the first port. With pad 0x81, A is bit 0 and Right is bit 7, so both
// give 1 and the other six give 0; an id that is not in JoypadIds gives 0 too.
std::int16_t inputState(unsigned port, unsigned device, unsigned, unsigned id)
{
    const NesCore* core = current.load();
    if (core == nullptr || port != 0 || device != RETRO_DEVICE_JOYPAD)
        return 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (JoypadIds[bit] == id)
            return (core->pad() >> bit) & 1;
    }
    return 0;
}

}  // namespace

NesCore::NesCore() = default;

NesCore::~NesCore()
{
    // Must come before the members go: while a game runs, the core holds pointers into rom_ and
    // folder_.
    stop();
}

QString NesCore::defaultLibraryPath()
{
    return QStringLiteral(CHROMAWICK_LIBRETRO_CORE_DEFAULT);
}

QString NesCore::libraryPath()
{
    const QString set = qEnvironmentVariable("CHROMAWICK_LIBRETRO_CORE");
    // A variable set to nothing counts as not set.
    return set.isEmpty() ? defaultLibraryPath() : set;
}

NesStart NesCore::start(const QByteArray& rom)
{
    // Also releases current when this object holds it; otherwise the claim below would fail
    // against itself.
    stop();
    // Looked up until it succeeds, then kept: a later change of the environment variable does not
    // reach this object.
    if (api_ == nullptr)
        api_ = loadApi(libraryPath());
    if (api_ == nullptr)
        return NesStart::NotInstalled;
    NesCore* none = nullptr;
    // Claims the core only if current is null, and does so before any call into it, so a refused
    // start leaves the other game undisturbed.
    if (!current.compare_exchange_strong(none, this))
        return NesStart::CannotStart;  // another game holds the core
    if (!folder_)
        folder_ = std::make_unique<NesCoreFolder>();
    // Set before the calls below, during which the core may already ask for its folders.
    folderPath = folder_->dir.isValid() ? folder_->path.constData() : nullptr;

    api_->setEnvironment(environment);
    api_->setVideoRefresh(videoRefresh);
    api_->setAudioSample(audioSample);
    api_->setAudioSampleBatch(audioSampleBatch);
    api_->setInputPoll(inputPoll);
    api_->setInputState(inputState);
    api_->init();
    // Held in the member first, so that the pointer passed to the core outlives this call.
    rom_ = rom;
    retro_game_info game{nullptr, rom_.constData(), static_cast<std::size_t>(rom_.size()), nullptr};
    // init has run by now, so an empty ROM needs deinit as much as a refused one. unloadGame is
    // left out because no game was loaded.
    if (rom_.isEmpty() || !api_->loadGame(&game)) {
        api_->deinit();
        rom_.clear();
        current = nullptr;
        return NesStart::CannotStart;
    }
    api_->setControllerPortDevice(0, RETRO_DEVICE_JOYPAD);  // input counts only from here
    // Keeps the last picture of the previous game from showing before the first frame.
    raw_.fill(0);
    pad_ = 0;
    running_ = true;
    return NesStart::Started;
}

void NesCore::stop()
{
    // Makes a second stop, or one before any start, do nothing; start relies on this.
    if (!running_)
        return;
    api_->unloadGame();
    api_->deinit();
    running_ = false;
    // Dropped only after the core has let go of the game, and current is released last, when the
    // core is free for another object.
    rom_.clear();
    current = nullptr;
}

void NesCore::runFrame(std::uint8_t pad)
{
    if (!running_)
        return;
    // Set before run(), which asks for the buttons through inputState and delivers the picture
    // through takeVideo before it returns.
    pad_ = pad;
    api_->run();
}

void NesCore::takeVideo(const void* data, unsigned width, unsigned height, std::size_t pitch)
{
    // In libretro a null picture means "same as before", so raw_ keeps what it has.
    if (data == nullptr)
        return;
    // Clamped so that a larger picture cannot write past raw_; a smaller one leaves the remaining
    // pixels as they were. The pitch is in bytes and may exceed the visible row, hence a copy per
    // row: with a pitch of 1280, row 2 is read from byte 2560.
    const unsigned rows = std::min<unsigned>(height, NesScreenHeight);
    const unsigned columns = std::min<unsigned>(width, NesScreenWidth);
    for (unsigned y = 0; y < rows; ++y)
        std::memcpy(&raw_[std::size_t{y} * NesScreenWidth], static_cast<const char*>(data) + std::size_t{y} * pitch,
                    std::size_t{columns} * 4);
}

bool NesCore::readFrame(NesFrame& frame) const
{
    // The colours are written even when the state then can't be read and the result is false.
    // frame.number is not touched.
    decodeRawFrame(raw_, frame.colors);
    std::vector<std::uint8_t> state;
    if (!saveState(state))
        return false;
    const std::optional<NesPpuState> ppu = readNesState(state);
    if (!ppu)
        return false;
    frame.ppu = *ppu;
    return true;
}

std::vector<std::uint8_t> NesCore::saveState() const
{
    std::vector<std::uint8_t> state;
    (void)saveState(state);
    return state;
}

bool NesCore::saveState(std::vector<std::uint8_t>& state) const
{
    if (!running_) {
        state.clear();
        return false;
    }
    // Resizing the caller's vector lets one that is reused every frame keep its storage.
    state.resize(api_->serializeSize());
    if (state.empty() || !api_->serialize(state.data(), state.size())) {
        // Cleared on failure, so a state that is not empty is one the core wrote.
        state.clear();
        return false;
    }
    return true;
}

bool NesCore::restoreState(std::span<const std::uint8_t> state)
{
    // running_ is tested first because api_ may still be null when no game was started.
    return running_ && !state.empty() && api_->unserialize(state.data(), state.size());
}
