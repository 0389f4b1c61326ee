// The page around the game: the address as its command line, the canvas fitted to the window, a
// phone's first touch into fullscreen and landscape, the sound started by the player's gestures, and
// the run's result where a driver can read it.
"use strict";

// ?scene=1&level=0&autopilot=1&frames=600&dump=1&pref=coins=10 is
// --scene=1 --level=0 --autopilot=1 --frames=600 --dump=1 --pref=coins=10.
function commandLineFromAddress(search) {
  const args = [];
  for (const [key, value] of new URLSearchParams(search)) {
    if (!/^[a-z][a-z-]*$/.test(key)) {
      console.error("page: the address's parameter '" + key + "' is no option of the game; left out");
      continue;
    }
    args.push(value === "" ? "--" + key : "--" + key + "=" + value);
  }
  return args;
}

const GAME_ASPECT = 16 / 9;

function fitCanvas() {
  const canvas = document.getElementById("canvas");
  const width = window.innerWidth, height = window.innerHeight;
  const w = Math.min(width, height * GAME_ASPECT), h = w / GAME_ASPECT;
  canvas.style.width = w + "px";
  canvas.style.height = h + "px";
  canvas.style.left = (width - w) / 2 + "px";
  canvas.style.top = (height - h) / 2 + "px";
  showTurnMessage();
}

// Where the page cannot lock landscape, a phone held upright is asked to turn.
let orientationLocked = false;
function showTurnMessage() {
  const touch = navigator.maxTouchPoints > 0;
  const upright = window.innerHeight > window.innerWidth;
  document.getElementById("turn").style.display = touch && upright && !orientationLocked ? "flex" : "none";
}

// Fullscreen and landscape need a gesture of the player's: the first touch asks for both.
function onFirstTouch() {
  window.removeEventListener("touchend", onFirstTouch, true);
  const root = document.documentElement;
  const fullscreen = root.requestFullscreen ? root.requestFullscreen({navigationUI: "hide"}) : Promise.reject();
  fullscreen
    .then(() => (screen.orientation && screen.orientation.lock ? screen.orientation.lock("landscape") : Promise.reject()))
    .then(() => { orientationLocked = true; })
    .catch(() => {})
    .finally(showTurnMessage);
}

// A browser lets a page's sound start only from a gesture of the player's, and a touch counts as one
// only as the finger lifts. The game's audio context is resumed at every such gesture until it runs:
// emscripten's own resume waits for a touch's start, which counts for nothing, and only once, so on a
// phone the game stayed silent.
const SOUND_GESTURES = ["touchend", "mousedown", "pointerup", "keydown"];
function resumeSound() {
  const context = window.Module && Module.SDL2 && Module.SDL2.audioContext;
  if (context && context.state !== "running" && context.state !== "closed") context.resume().catch(() => {});
}

function showRunResult(exitCode, dump) {
  Module.exitCode = exitCode;
  document.getElementById("dump").textContent = dump;
  document.title = "done";
  if (exitCode !== 0) console.error("page: the game ended with exit code " + exitCode);
}

var Module = {
  arguments: commandLineFromAddress(window.location.search),
  canvas: document.getElementById("canvas"),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onRunEnded: showRunResult,
  // The time of the page's first drawn frame, for the figures.
  firstFrameAt: null,
};

window.addEventListener("resize", fitCanvas);
window.addEventListener("touchend", onFirstTouch, true);
for (const gesture of SOUND_GESTURES) window.addEventListener(gesture, resumeSound, true);
document.getElementById("canvas").addEventListener("contextmenu", (e) => e.preventDefault());
fitCanvas();
