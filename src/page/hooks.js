// The page's one name on window, for what the tests and the benchmark read (stats, the picture
// shown, the recording being made, the game kept and where it stands) and set before the page
// loads (limits).
export const hooks = (window.kotirHooks ??= {});
