// The page's one name on window, for what the tests and the benchmark read (stats, the picture
// shown, the recording being made) and set before the page loads (limits).
export const hooks = (window.kotirHooks ??= {});
