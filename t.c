/*
 * Opens the ALSA playback device named by the first argument and writes up to 50 blocks of 2048
 * silent stereo frames, printing each result.
 */
#include <alsa/asoundlib.h>
#include <stdio.h>
int main(int argc,char**argv){ snd_pcm_t* p; int e=snd_pcm_open(&p,argv[1],SND_PCM_STREAM_PLAYBACK,0); printf("open %d %s\n",e,snd_strerror(e)); if(e<0)return 1;
 e=snd_pcm_set_params(p,SND_PCM_FORMAT_S16_LE,SND_PCM_ACCESS_RW_INTERLEAVED,2,44100,1,500000); printf("params %d\n",e);
 short buf[2048*2]={0}; for(int i=0;i<50;i++){ snd_pcm_sframes_t n=snd_pcm_writei(p,buf,2048); printf("w %ld %s\n",(long)n, n<0?snd_strerror(n):""); if(n<0)break;}
 return 0;}
