// The bar's Share button and its panel: a link that carries the replay this page plays, or the
// recording of the game played here.
import { closePanel, make, pageButton } from './elements.js';
import { note } from './faults.js';
import { recordingBytes } from './program.js';
import { replayBytes } from './replay-source.js';
import { kLinkPrefix, kMaxLinkChars, pack } from './share-link.js';
import { inShown } from './show-texts.js';
import { freshAddress } from './site.js';

const bar = document.getElementById('bar') || document.body;
const shareButton = pageButton('shareButton', bar);
shareButton.id = 'share';

const sharePanel = make('div', { id: 'share-panel', className: 'panel page-control', hidden: true },
  document.getElementById('panels') || document.body);
const linkLabel = make('label', {}, sharePanel);
linkLabel.textContent = inShown('linkLabel');
const linkField = make('input', { id: 'share-link', type: 'text', readOnly: true }, linkLabel);
const shareClose = pageButton('close', sharePanel);
shareClose.id = 'share-close';
shareClose.addEventListener('click', () => closePanel(sharePanel, shareButton));

// The Share link of `bytes`, or null once the reason there is none is noted.
export async function shareAddress(bytes) {
  let why = null, link = null;
  if (!bytes || !bytes.length) {
    why = 'nothingToShare';
  } else {
    try {
      link = location.origin + freshAddress() + kLinkPrefix + await pack(bytes);
      if (link.length > kMaxLinkChars) why = 'tooLongToShare';
    } catch (e) {
      why = (e && e.kind) || 'noUnpack';
    }
  }
  if (why) note(why);
  return why ? null : link;
}

shareButton.addEventListener('click', async () => {
  const link = await shareAddress(replayBytes() || recordingBytes());
  if (!link) return;
  linkField.value = link;
  sharePanel.hidden = false;
  linkField.select();
  if (navigator.clipboard) {
    navigator.clipboard.writeText(link).then(() => note('copied'), () => {});
  }
});
