// The page's IndexedDB databases, each opened once and kept open: opened again after a refusal
// (a private window, a full disk), which may be over at the next try, and after a later page
// changes the database, which this one must not hold up.
export function databaseOpener(name, upgrade) {
  let opening = null;
  return () => {
    opening ??= new Promise((resolve, reject) => {
      const request = indexedDB.open(name, 1);
      request.onupgradeneeded = () => upgrade(request.result);
      request.onsuccess = () => {
        const db = request.result;
        db.onversionchange = () => { db.close(); opening = null; };
        resolve(db);
      };
      request.onerror = () => reject(request.error);
    });
    opening.catch(() => { opening = null; });
    return opening;
  };
}
