// What the engine asks of the browser, as functions the C++ side declares extern "C" (link with
// --js-library). The page's file system, its IndexedDB mount and the page itself belong to the
// browser's main thread, so each call made on another thread is carried there ("sync" proxying).
mergeInto(LibraryManager.library, {
  // SDL's audio asks for these two from its inline JavaScript, where the linker cannot see it.
  ho_kept_files_load__deps: ["$autoResumeAudioContext", "$dynCall"],
  // The kept folder: an IndexedDB mount, read back once before the game starts.
  ho_kept_files_load__proxy: "sync",
  ho_kept_files_load__sig: "vi",
  ho_kept_files_load: function(folderName) {
    const folder = UTF8ToString(folderName);
    const kept = (Module.keptFiles = {loaded: false, broken: false, busy: false, again: false});
    try {
      FS.mkdir(folder);
      FS.mount(IDBFS, {}, folder);
    } catch (e) {
      console.error("kept files: no folder " + folder + " in the browser's store (" + e + "); nothing is kept");
      kept.loaded = kept.broken = true;
      return;
    }
    FS.syncfs(true, function(error) {
      // A store that cannot be read is not written either: one line says so, and play goes on.
      if (error) {
        console.error("kept files: the browser's store cannot be read (" + error + "); nothing is kept");
        kept.broken = true;
      }
      kept.loaded = true;
    });
  },

  ho_kept_files_loaded__proxy: "sync",
  ho_kept_files_loaded__sig: "i",
  ho_kept_files_loaded: function() {
    return Module.keptFiles && Module.keptFiles.loaded ? 1 : 0;
  },

  // One write at a time: a write asked for meanwhile runs once the one under way is done, so the
  // store ends with the last state whatever the order of the browser's answers.
  ho_kept_files_write__proxy: "sync",
  ho_kept_files_write__sig: "v",
  ho_kept_files_write: function() {
    const kept = Module.keptFiles;
    if (!kept || !kept.loaded || kept.broken) return;
    if (kept.busy) {
      kept.again = true;
      return;
    }
    const write = function() {
      kept.busy = true;
      FS.syncfs(false, function(error) {
        kept.busy = false;
        if (error) console.error("kept files: the browser's store cannot be written (" + error + ")");
        if (kept.again) {
          kept.again = false;
          write();
        }
      });
    };
    write();
  },

  ho_browser_online__proxy: "sync",
  ho_browser_online__sig: "i",
  ho_browser_online: function() {
    return navigator.onLine ? 1 : 0;
  },

  // A desktop browser has no motor and refuses.
  ho_browser_vibrate__proxy: "sync",
  ho_browser_vibrate__sig: "ii",
  ho_browser_vibrate: function(ms) {
    return navigator.vibrate && navigator.vibrate(ms) ? 1 : 0;
  },

  ho_page_first_frame__proxy: "sync",
  ho_page_first_frame__sig: "v",
  ho_page_first_frame: function() {
    Module.firstFrameAt = performance.now();
    console.log("page: first frame at " + Module.firstFrameAt.toFixed(0) + " ms from navigation");
  },

  ho_page_run_ended__proxy: "sync",
  ho_page_run_ended__sig: "vii",
  // Told once the kept files' last write is done, so a page closed or reloaded on the word loses nothing.
  ho_page_run_ended: function(exitCode, dump) {
    const text = dump ? UTF8ToString(dump) : "";
    const tell = function() {
      const kept = Module.keptFiles;
      if (kept && (kept.busy || kept.again)) {
        setTimeout(tell, 10);
        return;
      }
      if (Module.onRunEnded) Module.onRunEnded(exitCode, text);
    };
    tell();
  },
});
